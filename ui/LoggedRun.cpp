/*
 * Wraps one run or check in a log entry. LoggedRun fills the entry with what is known beforehand,
 * lets RunOfKind do the work, adds the result or the failure, and passes the entry to Log, which
 * picks the log it belongs in. LogRefusedCommandLine writes an entry for a line that led to no
 * run, and CurrentFailureExitCode turns the exception being handled into an exit code.
 */
#include "ui/LoggedRun.h"

#include "res/Version.h"
#include "system/Account.h"
#include "system/Exceptions.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/LocalLog.h"
#include "upgrade/Outcomes.h"
#include "upgrade/RunOfKind.h"
#include "upgrade/UpgradeLog.h"
#include "window/FailureMessage.h"

#include <windows.h>

namespace {

// Without a log asked for, an unattended run (not a check) keeps its entry on
// the computer, which never stops or changes the run.
bool KeepsLocalLog(const Switches& switches)
{
    // A window run or a check without /LOG= therefore leaves no entry anywhere.
    return !switches.logFile && switches.silent && !switches.check;
}

// An entry of this program, on this computer, under this account.
LogEntry EntryOfThisProgram()
{
    LogEntry entry;
    entry.programVersion = L"" PROGRAM_VERSION_TEXT;
    entry.computer = ComputerName();
    entry.account = AccountName();
    return entry;
}

// The log asked for, or the local one.
void Log(const Switches& switches, const LogEntry& entry, const PauseFor& pause, const LogNotWritten& logNotWritten)
{
    if (!switches.logFile) {
        if (KeepsLocalLog(switches))
            AppendToLocalLog(entry, pause);
        return;
    }
    // The error goes to the callback and is not thrown, so a log that cannot be written leaves the
    // run's own result as it is.
    if (const unsigned long error = AppendToLog(*switches.logFile, kLogFileLimit, entry, pause); error != ERROR_SUCCESS)
        logNotWritten(*switches.logFile, error);
}

} // namespace

LoggedOutcome LoggedRun(RunKind kind, const FormList& forms, const Switches& switches, UpgradeProgress& progress,
                            const ProgramMessageBox& showMessage, const LogNotWritten& logNotWritten)
{
    const PauseFor pause = progress.Pauser();
    LogEntry entry = EntryOfThisProgram();
    entry.nobodyCouldSee = switches.nobodyCanSee;
    entry.sourceFolder = forms.folder;
    entry.sourceError = forms.readError;
    entry.folderGiven = switches.installationFolder.has_value();
    entry.ignoredSwitches = switches.ignored;
    // The second value is true for /CHECK even without /S.
    const UpgradeRequest request{switches.installationFolder, switches.silent || switches.check, switches.waitSeconds,
                                 entry.programVersion, switches.force};
    try {
        entry.report = RunOfKind(kind, forms, request, progress, showMessage);
    } catch (...) {
        // Message and code are both taken from the exception in flight, so they have to be read
        // inside this block.
        entry.failure = CurrentFailureMessage();
        entry.exitCode = CurrentFailureExitCode();
        Log(switches, entry, pause, logNotWritten);
        // A bare throw keeps the exception's type, so a caller can still get the same code from
        // CurrentFailureExitCode.
        throw;
    }
    OutcomeView view = ViewOf(*entry.report, forms.folder);
    entry.exitCode = view.exitCode;
    entry.outcomeWords = view.logWords;
    entry.record = entry.report->record;
    // Log before the return below, which moves the report out of the entry.
    Log(switches, entry, pause, logNotWritten);
    return {std::move(*entry.report), std::move(view)};
}

void LogRefusedCommandLine(const std::wstring& commandLine, const std::wstring& refusal)
{
    LogEntry entry = EntryOfThisProgram();
    entry.commandLine = commandLine;
    entry.refusal = refusal;
    entry.exitCode = kExitBadCommandLine;
    // A plain Sleep will do: the command line is refused before any window exists whose messages
    // need handling.
    AppendToLocalLog(entry, [](unsigned long milliseconds) { Sleep(milliseconds); });
}

int CurrentFailureExitCode() noexcept
{
    // Rethrowing lets the catch clauses sort the exception by type. With none being handled, the
    // throw would end the program through std::terminate.
    try {
        throw;
    } catch (const ERegistryException&) {
        return kExitRecordUnreadable;
    } catch (...) {
        return kExitSomeFailed;
    }
}
