#include "files/HeldFolder.h"

#include "files/PlainFile.h"
#include "system/Path.h"

#include <windows.h>

namespace {

// How long a folder that another program has open for deleting is waited for:
// a virus scanner's look, never a rename that goes on.
constexpr int kSharingRetries = 20;
constexpr DWORD kSharingPauseMs = 100;

// The folder opened for listing: Windows counts a handle's sharing only when it
// has some right to read, write or delete, and listing is reading.
UniqueFile OpenUnsharedForDeleting(const std::wstring& path)
{
    UniqueFile folder;
    for (int attempt = 0; attempt <= kSharingRetries; ++attempt) {
        folder.reset(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (folder || GetLastError() != ERROR_SHARING_VIOLATION || attempt == kSharingRetries)
            break;
        Sleep(kSharingPauseMs);
    }
    return folder;
}

} // namespace

Checked<HeldFolder> HeldFolder::Hold(const std::wstring& path, bool trustedOnly)
{
    HeldFolder held;
    held.handle_ = OpenUnsharedForDeleting(path);
    if (!held.handle_) {
        // Said as a look at the folder says it: gone, or not reachable (a
        // server that does not answer), or there and yet not to be opened.
        const DWORD openError = GetLastError();
        const unsigned long folderError = FolderError(path);
        return {{}, folderError != ERROR_SUCCESS ? folderError : openError};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(held.handle_.get(), &information))
        return {{}, GetLastError()};
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {{}, ERROR_DIRECTORY};
    const Checked<FileIdentity> identity = IdentityOf(held.handle_.get());
    if (!identity.Found())
        return {{}, identity.error};
    held.identity_ = identity.value;
    if (trustedOnly) {
        // Checked once it is held: what the name reaches now is what stays.
        if (const unsigned long error = TrustedFolderError(path); error != ERROR_SUCCESS)
            return {{}, error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error};
        const Checked<FileIdentity> named = IdentityOfFolder(path);
        if (!named.Found() || !SameFile(named.value, held.identity_))
            return {{}, kNotAPlainFile};
    }
    return {std::move(held), ERROR_SUCCESS};
}
