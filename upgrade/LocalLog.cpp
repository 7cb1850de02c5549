#include "upgrade/LocalLog.h"

#include "system/Path.h"

#include <windows.h>

namespace {

std::wstring FolderFrom(UINT (*query)(UINT, LPWSTR))
{
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = query(static_cast<UINT>(folder.size()), folder.data());
    if (length > folder.size()) {
        folder.assign(length, L'\0');
        length = query(static_cast<UINT>(folder.size()), folder.data());
    }
    folder.resize(length < folder.size() ? length : 0);
    return folder;
}

UINT WindowsFolder(UINT size, LPWSTR buffer)
{
    return GetWindowsDirectoryW(buffer, size);
}

UINT TemporaryFolder(UINT size, LPWSTR buffer)
{
    return GetTempPathW(size, buffer);
}

// A log over the limit as a run starts is moved aside, replacing the older one.
void MoveAsideWhenLarge(const std::wstring& folder)
{
    const std::wstring log = IncludeTrailingSeparator(folder) + kLocalLogName;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(log.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size > kLocalLogLimit)
        MoveFileExW(log.c_str(), (IncludeTrailingSeparator(folder) + kOldLocalLogName).c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

std::wstring SystemLogFolder()
{
    const std::wstring windows = FolderFrom(WindowsFolder);
    return windows.empty() ? std::wstring() : IncludeTrailingSeparator(windows) + L"Logs";
}

std::wstring TemporaryLogFolder()
{
    std::wstring folder = FolderFrom(TemporaryFolder);
    while (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

void MoveLargeLocalLogsAside()
{
    for (const std::wstring& folder : {SystemLogFolder(), TemporaryLogFolder()})
        if (!folder.empty())
            MoveAsideWhenLarge(folder);
}

std::wstring AppendToLocalLog(const LogEntry& entry, const PauseFor& pause)
{
    // An account that may not write the Windows folder is refused at once: no waiting there.
    const PauseFor noWaiting = [](unsigned long) {};
    bool first = true;
    for (const std::wstring& folder : {SystemLogFolder(), TemporaryLogFolder()}) {
        const PauseFor& pauseHere = first ? noWaiting : pause;
        first = false;
        if (folder.empty())
            continue;
        // XP has no Logs folder of its own; an account that may write the Windows folder makes it.
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring log = IncludeTrailingSeparator(folder) + kLocalLogName;
        if (AppendToLog(log, entry, pauseHere) == ERROR_SUCCESS)
            return log;
    }
    return {};
}
