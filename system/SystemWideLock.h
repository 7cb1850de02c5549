#pragma once
// A lock that one process at a time holds, whatever its session or account. It
// is taken at once or not at all, never waited for, and let go when the object
// goes (or the process ends, however).
//
// Run with an administrator's rights (Vista and later), it is a mutex in a
// private namespace bounded by the Administrators group, and both allow only
// SYSTEM and Administrators: a standard user can neither make it first nor open
// it, so nobody else can hold every run off. Elsewhere (XP; a standard user's
// own run), a named mutex in the global namespace.
#include "system/Handles.h"

#include <string>

class SystemWideLock {
public:
    explicit SystemWideLock(const std::wstring& name);
    ~SystemWideLock();
    SystemWideLock(const SystemWideLock&) = delete;
    SystemWideLock& operator=(const SystemWideLock&) = delete;

    // Whether this process holds it; false while another does (also one whose
    // lock this account may not even open: another account's run).
    bool Held() const { return held_; }

private:
    HANDLE namespace_ = nullptr; // the private namespace the mutex lies in, when there is one
    UniqueKernelObject mutex_;
    bool held_ = false;
};
