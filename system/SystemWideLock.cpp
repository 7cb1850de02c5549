#include "system/SystemWideLock.h"

#include <windows.h>

SystemWideLock::SystemWideLock(const std::wstring& name)
{
    mutex_.reset(CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str()));
    if (!mutex_)
        return;
    // A holder that ended without letting go leaves the lock abandoned: it is free.
    const DWORD waited = WaitForSingleObject(mutex_.get(), 0);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

SystemWideLock::~SystemWideLock()
{
    if (held_)
        ReleaseMutex(mutex_.get());
}
