#pragma once
// A lock that one process at a time holds, whatever its session or account: a
// named mutex in the global namespace. It is taken at once or not at all, never
// waited for, and let go when the object goes (or the process ends, however).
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
    UniqueKernelObject mutex_;
    bool held_ = false;
};
