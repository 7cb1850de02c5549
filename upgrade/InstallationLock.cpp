#include "upgrade/InstallationLock.h"

#include "system/FileIdentity.h"
#include "system/Path.h"
#include "system/Utf8.h"
#include "upgrade/Journal.h"

#include <windows.h>

std::wstring InstallationLockName(const std::wstring& installationFolder, const HeldFolder& held,
                                  const Sha256& sha256)
{
    // The folder's identity, the same for every name that reaches it; its text
    // only where the folder could not be held (then nothing can be changed in it either).
    if (const Checked<FileIdentity> identity = held.Identity(); identity.Found())
        return L"QuendravFormUpgrade." + IdentityText(identity.value);
    return L"QuendravFormUpgrade." + FromUtf8(sha256.Hex(Utf8(ComparableFolderText(installationFolder))).value);
}

// journal rule J4
InstallationLock::InstallationLock(const std::wstring& installationFolder, const HeldFolder& installation,
                                   const Sha256& sha256)
    : folder_(JournalFolderOf(installationFolder))
{
    CreateDirectoryW(folder_.c_str(), nullptr);
    // Never in a folder a standard user has redirected with a link; held while
    // the lock is (journal rule J10).
    if (Checked<HeldFolder> held = HeldFolder::Hold(folder_, true); held.Found()) {
        heldFolder_ = std::move(held.value);
        // A link at its name is opened itself, and only that name goes.
        file_.reset(CreateFileW((IncludeTrailingSeparator(folder_) + kLockFileName).c_str(), GENERIC_READ | DELETE, 0,
                                nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
        if (file_ || GetLastError() == ERROR_SHARING_VIOLATION) {
            held_ = static_cast<bool>(file_);
            return;
        }
    }
    named_.emplace(InstallationLockName(installationFolder, installation, sha256));
    held_ = named_->Held();
}

InstallationLock::~InstallationLock()
{
    file_.reset();
    heldFolder_.LetGo();
    if (held_ && !named_)
        RemoveDirectoryW(folder_.c_str()); // only when empty: a journal and what others put there stay
}
