#include "upgrade/LocalLog.h"

#include "system/Account.h"
#include "system/Path.h"
#include "files/PlainFile.h"

#include <windows.h>

#include <vector>

namespace {

// The temporary folder is a place for the log only when it is the account's
// own: SYSTEM's is the Windows folder's Temp, which every user can write, and
// so is any other under the Windows folder.
bool IsOwnTemporaryFolder(const std::wstring& folder)
{
    const std::wstring windows = KnownFolderPath(KnownFolder::Windows);
    return !folder.empty() && !RunsAsLocalSystem() && (windows.empty() || !IsInFolder(folder, windows));
}

} // namespace

std::wstring SystemLogFolder()
{
    const std::wstring windows = KnownFolderPath(KnownFolder::Windows);
    return windows.empty() ? std::wstring() : IncludeTrailingSeparator(windows) + L"Logs";
}

std::wstring TemporaryLogFolder()
{
    return KnownFolderPath(KnownFolder::Temporary);
}

std::wstring AppendToLocalLog(const LogEntry& entry, const PauseFor& pause)
{
    std::vector<std::wstring> folders{SystemLogFolder()};
    if (const std::wstring temporary = TemporaryLogFolder(); IsOwnTemporaryFolder(temporary))
        folders.push_back(temporary);
    for (const std::wstring& folder : folders) {
        if (folder.empty())
            continue;
        // XP has no Logs folder of its own; an account that may write the Windows folder makes it.
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring log = IncludeTrailingSeparator(folder) + kLocalLogName;
        const unsigned long error = AppendToLog(log, kLocalLogLimit, entry, pause);
        if (error == ERROR_SUCCESS)
            return log;
        if (error == kNotAPlainFile)
            return {}; // a link planted at the log's name: nothing is written locally
    }
    return {};
}
