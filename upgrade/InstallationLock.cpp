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
    installation.MakeFolder(kJournalFolderName);
    // Never in a folder a standard user has redirected with a link; held while
    // the lock is (journal rule J10).
    if (Checked<HeldFolder> held = HeldFolder::Hold(folder_, true); held.Found()) {
        heldFolder_ = std::move(held.value);
        // Made through the folder held; a link at its name is opened itself,
        // and only that name goes.
        Checked<UniqueFile> opened =
            heldFolder_.OpenFile(kLockFileName, GENERIC_READ | DELETE, 0, NativeDisposition::OpenAlways,
                                 {.deleteOnClose = true, .hidden = true});
        if (opened.Found() || opened.error == ERROR_SHARING_VIOLATION) {
            file_ = std::move(opened.value);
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
    if (held_ && !named_)
        heldFolder_.LetGoAndRemoveIfEmpty(); // a journal and what others put there stay
    heldFolder_.LetGo();
}
