#include "system/Virtualization.h"

#include "system/Handles.h"

#include <windows.h>

void TurnOffVirtualization()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_DEFAULT | TOKEN_QUERY, &token))
        return;
    const UniqueKernelObject ownedToken(token);
    DWORD enabled = 0;
    // XP knows SetTokenInformation but not this class, and refuses it: nothing to turn off there.
    SetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled);
}
