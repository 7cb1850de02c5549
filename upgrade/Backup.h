#pragma once
// The backup of the last run that changed the "System" folder, so that /UNDO
// can put it back byte for byte: every form the run replaced, as it was; which
// forms it added; and the record of the installed forms as it was before the
// run. It lies in the installation folder beside "System", never inside it,
// so that the host never takes it for a form.
#include "system/CopyObserver.h"
#include "system/Handles.h"
#include "upgrade/FormRecord.h"

#include <string>
#include <vector>

inline constexpr wchar_t kBackupFolderName[] = L"表格升级备份";

// The backup of the last run, and the one a run is writing (promoted at the
// start of the next run or undo, should the run that wrote it be cut off).
std::wstring BackupFolderOf(const std::wstring& installationFolder);
std::wstring BackupInProgressOf(const std::wstring& installationFolder);
// The list inside a backup folder that says what it holds.
std::wstring BackupListOf(const std::wstring& backupFolder);

// One form the run changed, with the SHA-256 of the bytes it installed.
struct BackupEntry {
    bool added = false; // no earlier file: undone by removing it
    std::wstring name;
    std::string installedSha256;
};

struct BackupContents {
    bool recordKept = false; // the run kept the record: the record below is to be put back
    RecordValues recordBefore;
    std::vector<BackupEntry> entries;
};

// The list that describes a backup, and the list read back from its text.
std::string BackupListText(const BackupContents& contents);
bool ReadBackupList(const std::string& text, BackupContents& contents);

// A backup being written, one form at a time, each flushed before the form is
// replaced. Made at the run's first change: a run that changes nothing keeps
// the backup of the run before.
class RunBackup {
public:
    RunBackup(const std::wstring& installationFolder, bool keepsRecord);

    // Keeps the form about to be replaced (or notes it as added when there is
    // none) before its new bytes, of this digest, take its place; a form held
    // for a moment is waited for within the copy's budget. The first call
    // starts the backup with the record as it is. ERROR_SUCCESS, or the
    // system's error: then the form must not be replaced.
    unsigned long Keep(const std::wstring& name, const std::wstring& target, const std::string& installedSha256,
                       CopyObserver& observer, RetryBudget& budget);

    // After the run: a backup that holds anything takes the place of the last one.
    void Finish();

private:
    // Starts the backup: its folder, and its list with the record as it is.
    unsigned long Start();
    // Appends a line to the list and flushes it.
    unsigned long AddToList(const std::string& line);

    std::wstring installationFolder_;
    bool keepsRecord_;
    UniqueFile list_; // open while the run goes on: each form adds one line
};

// A backup left by a cut-off run becomes the last run's backup.
void PromoteBackupInProgress(const std::wstring& installationFolder);

// Removes a backup folder and the files in it.
void RemoveBackupFolder(const std::wstring& folder);
