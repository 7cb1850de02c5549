#include "upgrade/Undo.h"

#include "system/Path.h"
#include "system/SafeCopy.h"
#include "system/Sha256.h"
#include "upgrade/Backup.h"

#include <windows.h>

namespace {

// The hex SHA-256 of a file; empty when there is no file, and the error when
// it cannot be read.
std::string DigestOf(const Sha256& sha256, const std::wstring& path, unsigned long& error)
{
    std::string digest = sha256.HexOfFile(path, error);
    if (error == ERROR_FILE_NOT_FOUND)
        error = ERROR_SUCCESS;
    return digest;
}

// Puts one form back. A form already as it was before the run counts as put back.
FormResult UndoForm(const BackupEntry& entry, const std::wstring& target, const std::wstring& kept, bool force,
                    const Sha256& sha256, UpgradeProgress& progress, RetryBudget& budget)
{
    budget.StartFile();
    unsigned long error = ERROR_SUCCESS;
    std::string current;
    // A form another program holds for a moment is waited for, as a run does.
    error = WithRetries(
        [&] {
            unsigned long readError = ERROR_SUCCESS;
            current = DigestOf(sha256, target, readError);
            return readError;
        },
        progress.Pauser(), budget);
    if (error != ERROR_SUCCESS)
        return FailedOn(entry.name, error, target);
    const FormStatus done = entry.added ? FormStatus::Removed : FormStatus::Restored;
    const std::string before = entry.added ? std::string() : DigestOf(sha256, kept, error);
    if (error != ERROR_SUCCESS)
        return FailedOn(entry.name, error, kept);
    if (current == before)
        return {entry.name, done};
    if (current != entry.installedSha256 && !force)
        return {entry.name, FormStatus::Changed};
    if (entry.added) {
        error = WithRetries([&]() -> unsigned long { return DeleteFileW(target.c_str()) ? ERROR_SUCCESS : GetLastError(); },
                            progress.Pauser(), budget);
        return error == ERROR_SUCCESS ? FormResult{entry.name, done} : FailedOn(entry.name, error, target);
    }
    const SafeCopyResult restored = CopyFileSafely(kept, target, progress, budget);
    if (restored.error != ERROR_SUCCESS)
        return FailedOn(entry.name, restored.error, restored.failure == CopyFailure::Source ? kept : target);
    return {entry.name, done};
}

} // namespace

UpgradeReport UndoLastRun(const UpgradeRequest& request, bool force, UpgradeProgress& progress)
{
    UpgradeReport report;
    report.undo = true;
    if (!FindInstallation(request, report))
        return report;
    const std::wstring& installation = *report.installationFolder;
    report.targetFolder = TargetFolderOf(installation);
    report.keepsRecord = !request.installationFolder || IsRegisteredInstallation(*request.installationFolder);

    // A run cut off midway left its temporary file, and its backup in progress.
    report.leftoversRemoved = RemoveLeftoverTemporaries(report.targetFolder);
    PromoteBackupInProgress(installation);
    const std::wstring backup = BackupFolderOf(installation), list = BackupListOf(backup);
    std::string text;
    BackupContents contents;
    if (const unsigned long error = ReadWholeFile(list, text); error != ERROR_SUCCESS) {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            report.outcome = UpgradeOutcome::NothingToUndo;
            return report;
        }
        report.missingFolder = backup;
        report.folderError = error;
        report.outcome = UpgradeOutcome::FolderUnreadable;
        return report;
    }
    if (!ReadBackupList(text, contents)) {
        report.missingFolder = backup;
        report.folderError = ERROR_FILE_CORRUPT;
        report.outcome = UpgradeOutcome::FolderUnreadable;
        return report;
    }

    // The folder is about to change: no id may claim it meanwhile.
    const bool putsRecordBack = report.keepsRecord && contents.recordKept;
    if (putsRecordBack)
        report.record.error = RemoveFormSet();
    const Sha256 sha256;
    RetryBudget budget;
    BackupContents left = contents;
    left.entries.clear();
    for (const BackupEntry& entry : contents.entries) {
        const std::wstring kept = IncludeTrailingSeparator(backup) + entry.name;
        report.forms.push_back(
            UndoForm(entry, TargetPathOf(report.targetFolder, entry.name), kept, force, sha256, progress, budget));
        const FormStatus status = report.forms.back().status;
        if (status == FormStatus::Restored || status == FormStatus::Removed)
            DeleteFileW(kept.c_str());
        else
            left.entries.push_back(entry);
    }

    if (left.entries.empty()) {
        if (putsRecordBack && report.record.error == ERROR_SUCCESS) {
            report.record.change = RecordResult::Change::Restored;
            report.record.error = RestoreFormRecord(contents.recordBefore);
        }
        RemoveBackupFolder(backup);
        report.outcome = UpgradeOutcome::Installed; // a backup whose list names no form is done, too
        return report;
    }
    WriteFileSafely(list, BackupListText(left));
    report.outcome = RunOutcomeOf(report.forms);
    return report;
}
