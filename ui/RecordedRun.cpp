#include "ui/RecordedRun.h"

#include "platform/Exceptions.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/UpgradeLog.h"

std::optional<int> RecordedRun(const FormList& forms, const Switches& switches, UpgradeProgress& progress,
                               const ProgramMessageBox& showMessage)
{
    LogEntry entry;
    entry.sourceFolder = forms.folder;
    entry.folderGiven = switches.installationFolder.has_value();
    try {
        entry.report = RunUpgrade(forms, switches.installationFolder, progress, showMessage);
        entry.exitCode = ExitCodeOf(entry.report->outcome);
    } catch (...) {
        entry.failure = CurrentFailureMessage();
        entry.exitCode = CurrentFailureExitCode();
        if (switches.logFile)
            AppendToLog(*switches.logFile, entry);
        throw;
    }
    if (switches.logFile)
        AppendToLog(*switches.logFile, entry);
    if (entry.report->outcome == UpgradeOutcome::Declined)
        return std::nullopt;
    return entry.exitCode;
}

int CurrentFailureExitCode() noexcept
{
    try {
        throw;
    } catch (const ERegistryException&) {
        return kExitRecordUnreadable;
    } catch (...) {
        return kExitSomeFailed;
    }
}
