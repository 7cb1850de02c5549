/*
 * Writes a run's backup one form at a time into a folder ending in ".new", then swaps it in for
 * the previous backup. The first Keep starts the backup by promoting any leftover one and writing
 * the record line. Each Keep then copies the old file and appends a line to the list, and Finish
 * closes the list and renames the folder. BackupListText and ReadBackupList are a pair and must
 * agree on the line format.
 */
#include "upgrade/Backup.h"

#include "system/FileSearch.h"
#include "system/Path.h"
#include "system/SafeCopy.h"
#include "system/Text.h"
#include "system/Utf8.h"

#include <windows.h>

namespace {

constexpr wchar_t kListName[] = L"备份说明.txt";
constexpr char kAbsent[] = "-";

// The leading "=" keeps an empty value apart from a missing one: an empty string becomes "=", no
// value becomes "-", and a value that is itself "-" becomes "=-".
std::string Field(const std::optional<std::wstring>& value)
{
    if (!value)
        return kAbsent;
    std::string field(1, '=');
    field += Utf8(*value);
    return field;
}

std::optional<std::wstring> ValueOf(const std::string& field)
{
    if (field.empty() || field[0] != '=')
        return std::nullopt;
    return FromUtf8(field.substr(1));
}

// Yields one part more than there are separators, so the result is never empty and lines.front()
// in ReadBackupList holds even for empty text. Text ending in the separator gives an empty last
// part.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(line.substr(start, end - start));
    parts.push_back(line.substr(start));
    return parts;
}

} // namespace

std::wstring BackupListOf(const std::wstring& backupFolder)
{
    return IncludeTrailingSeparator(backupFolder) + kListName;
}

std::wstring BackupFolderOf(const std::wstring& installationFolder)
{
    return IncludeTrailingSeparator(installationFolder) + kBackupFolderName;
}

std::wstring BackupInProgressOf(const std::wstring& installationFolder)
{
    return BackupFolderOf(installationFolder) + L".new";
}

// One record line, then one line per form, with tabs between fields. An example is "record",
// "kept", "=ID", "=12", "=2026-12-15T08:30:00Z", "-" for a record of 12 forms without a version.
// The record line is written even when the record is not kept, with "none" as its second field.
std::string BackupListText(const BackupContents& contents)
{
    const RecordValues& record = contents.recordBefore;
    const std::optional<std::wstring> forms =
        record.forms ? std::optional<std::wstring>(DecimalText(static_cast<long>(*record.forms))) : std::nullopt;
    std::string text = "record\t";
    text += !contents.recordKept ? "none" : record.exists ? "kept" : "absent";
    // ReadBackupList takes these four by position, so their order here must match its indexes 2 to
    // 5.
    for (const std::optional<std::wstring>* value : {&record.formSet, &forms, &record.installed, &record.version}) {
        text += '\t';
        text += Field(*value);
    }
    text += '\n';
    for (const BackupEntry& entry : contents.entries) {
        text += entry.added ? "added\t" : "replaced\t";
        text += entry.installedSha256;
        text += '\t';
        text += Utf8(entry.name);
        text += '\n';
    }
    return text;
}

// On false, contents may already be partly filled, so a caller must not use it then.
bool ReadBackupList(const std::string& text, BackupContents& contents)
{
    contents = {};
    const std::vector<std::string> lines = Split(text, '\n');
    const std::vector<std::string> record = Split(lines.front(), '\t');
    // Six fields: the word "record", its state and the four values.
    if (record.size() != 6 || record[0] != "record")
        return false;
    contents.recordKept = record[1] != "none";
    contents.recordBefore.exists = record[1] == "kept";
    contents.recordBefore.formSet = ValueOf(record[2]);
    if (const auto forms = ValueOf(record[3]))
        contents.recordBefore.forms = std::wcstoul(forms->c_str(), nullptr, 10);
    contents.recordBefore.installed = ValueOf(record[4]);
    contents.recordBefore.version = ValueOf(record[5]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The newline that ends the last entry leaves an empty part behind it, which is no entry.
        if (lines[i].empty())
            continue;
        const std::vector<std::string> entry = Split(lines[i], '\t');
        if (entry.size() != 3 || (entry[0] != "added" && entry[0] != "replaced"))
            return false;
        contents.entries.push_back({entry[0] == "added", FromUtf8(entry[2]), entry[1]});
    }
    return true;
}

RunBackup::RunBackup(const std::wstring& installationFolder, bool keepsRecord)
    : installationFolder_(installationFolder), keepsRecord_(keepsRecord)
{
}

unsigned long RunBackup::Start()
{
    // A backup from a cut-off run may still lie under the ".new" name. It has to move away first,
    // because CREATE_ALWAYS below would empty its list.
    PromoteBackupInProgress(installationFolder_);
    const std::wstring folder = BackupInProgressOf(installationFolder_);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    BackupContents header;
    header.recordKept = keepsRecord_;
    if (keepsRecord_)
        header.recordBefore = ReadFormRecord();
    // Others may read the list while it is open, but not write or delete it.
    list_.reset(CreateFileW(BackupListOf(folder).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!list_)
        return GetLastError();
    const unsigned long error = AddToList(BackupListText(header));
    if (error != ERROR_SUCCESS)
        list_.reset();
    return error;
}

unsigned long RunBackup::AddToList(const std::string& line)
{
    DWORD written = 0;
    if (!WriteFile(list_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size() || !FlushFileBuffers(list_.get()))
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;
}

unsigned long RunBackup::Keep(const std::wstring& name, const std::wstring& target, const std::string& installedSha256,
                              CopyObserver& observer, RetryBudget& budget)
{
    // An open list_ is the sign that the backup has been started.
    if (!list_)
        if (const unsigned long error = Start(); error != ERROR_SUCCESS)
            return error;
    // The kept copy first, flushed; then its line, flushed: a list line always
    // names a whole copy.
    BackupContents entry;
    entry.entries.push_back({GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES, name, installedSha256});
    if (!entry.entries.back().added) {
        const SafeCopyResult kept = CopyToNewFile(
            target, IncludeTrailingSeparator(BackupInProgressOf(installationFolder_)) + name, observer, budget);
        if (kept.error != ERROR_SUCCESS)
            return kept.error;
    }
    // BackupListText puts a record line first, here a "none" line from the default contents.
    // Cutting after the first newline leaves just this form's line, as the real record line was
    // written by Start.
    const std::string text = BackupListText(entry);
    return AddToList(text.substr(text.find('\n') + 1));
}

void RunBackup::Finish()
{
    if (list_) {
        // Closed before the promotion, since Windows does not rename a folder while a file inside
        // it is open.
        list_.reset();
        PromoteBackupInProgress(installationFolder_);
    }
}

void PromoteBackupInProgress(const std::wstring& installationFolder)
{
    const std::wstring inProgress = BackupInProgressOf(installationFolder);
    if (GetFileAttributesW(BackupListOf(inProgress).c_str()) == INVALID_FILE_ATTRIBUTES) {
        RemoveBackupFolder(inProgress); // nothing kept yet: nothing to undo there
        return;
    }
    const std::wstring last = BackupFolderOf(installationFolder);
    // The old backup must go first, because MoveFileExW cannot replace an existing folder. If the
    // program stops between the two steps, the ".new" folder still has its list and the next
    // promotion completes the move.
    RemoveBackupFolder(last);
    MoveFileExW(inProgress.c_str(), last.c_str(), MOVEFILE_WRITE_THROUGH);
}

void RemoveBackupFolder(const std::wstring& folder)
{
    for (const std::wstring& name : FindFiles(folder, L"*")) {
        const std::wstring path = IncludeTrailingSeparator(folder) + name;
        // DeleteFileW refuses a read-only file, so the attributes are cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
}
