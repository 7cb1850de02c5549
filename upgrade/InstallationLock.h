#pragma once
// The lock that one run or undo at a time holds on an installation (journal
// rule J4), whatever its account, session or elevation: a file in the
// journal's folder, opened sharing nothing and gone when it is let go (or when
// the process ends, however), so every run that can keep a journal meets every
// other there, and nobody who cannot write that folder can hold it. A run that
// cannot make it there (it cannot write the installation's folder, so it keeps
// no journal either) takes the installation's named lock instead.
#include "files/HeldFolder.h"
#include "system/Handles.h"
#include "system/Sha256.h"
#include "system/SystemWideLock.h"

#include <optional>
#include <string>

inline constexpr wchar_t kLockFileName[] = L"升级进行中.lock";

// The name of the installation's named lock, the same for every spelling of its
// folder: the identity of the folder held, or where none is, its text.
std::wstring InstallationLockName(const std::wstring& installationFolder, const HeldFolder& held,
                                  const Sha256& sha256);

class InstallationLock {
public:
    // Takes the lock at once or not at all, never waiting for it. The folder
    // held is the installation's, which names the named lock.
    InstallationLock(const std::wstring& installationFolder, const HeldFolder& installation, const Sha256& sha256);
    // Lets it go, and the journal's folder too when nothing else is in it.
    ~InstallationLock();
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    // Whether this process holds it; false while another run or undo does.
    bool Held() const { return held_; }

private:
    std::wstring folder_; // the journal's
    HeldFolder heldFolder_;
    UniqueFile file_;
    std::optional<SystemWideLock> named_;
    bool held_ = false;
};
