/*
 * Performs an upgrade through the callable it is given and records it in the log named on the
 * command line. RecordedRun fills the entry before the run, completes it with the report or the
 * failure, and writes it on both paths before it returns or raises the failure again.
 */
#include "ui/RecordedRun.h"

#include "system/Exceptions.h"
#include "res/Version.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/UpgradeLog.h"

#include <windows.h>

namespace {

void Log(const Switches& switches, const LogEntry& entry, const PauseFor& pause, const LogNotWritten& logNotWritten)
{
    // Without /LOG= the entry is simply dropped.
    if (!switches.logFile)
        return;
    if (const unsigned long error = AppendToLog(*switches.logFile, entry, pause); error != ERROR_SUCCESS)
        logNotWritten(*switches.logFile, error);
}

} // namespace

std::optional<int> RecordedRun(const FormList& forms, const Switches& switches, const Run& run, const PauseFor& pause,
                               const LogNotWritten& logNotWritten)
{
    LogEntry entry;
    entry.programVersion = L"" PROGRAM_VERSION_TEXT;
    entry.sourceFolder = forms.folder;
    entry.sourceError = forms.readError;
    entry.folderGiven = switches.installationFolder.has_value();
    const UpgradeRequest request{switches.installationFolder, switches.silent || switches.check};
    try {
        entry.report = run(forms, request);
    } catch (...) {
        entry.failure = CurrentFailureMessage();
        entry.exitCode = CurrentFailureExitCode();
        Log(switches, entry, pause, logNotWritten);
        throw;
    }
    // A declined run gets no exit code, yet its entry is still logged below.
    if (entry.report->outcome != UpgradeOutcome::Declined)
        entry.exitCode = ExitCodeOf(entry.report->outcome);
    Log(switches, entry, pause, logNotWritten);
    return entry.exitCode;
}

int CurrentFailureExitCode() noexcept
{
    // The registry clause must stand before the catch-all; every other exception counts as
    // kExitSomeFailed.
    try {
        throw;
    } catch (const ERegistryException&) {
        return kExitRecordUnreadable;
    } catch (...) {
        return kExitSomeFailed;
    }
}
