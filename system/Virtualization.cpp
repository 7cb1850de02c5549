/*
 * Switches and reads the virtualization setting in this process's own access token, opened anew by
 * each function.
 */
#include "system/Virtualization.h"

#include "system/Handles.h"

#include <windows.h>

void TurnOffVirtualization()
{
    HANDLE token = nullptr;
    // Changing the setting needs TOKEN_ADJUST_DEFAULT; if the token cannot be opened, the setting
    // stays as it was.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_DEFAULT | TOKEN_QUERY, &token))
        return;
    const UniqueKernelObject ownedToken(token);
    DWORD enabled = 0;
    // XP knows SetTokenInformation but not this class, and refuses it: nothing to turn off there.
    SetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled);
}

bool IsVirtualizationOn()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const UniqueKernelObject ownedToken(token);
    DWORD enabled = 0, size = 0;
    // A failed query, as on a Windows that lacks this class, counts as off.
    return GetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) && enabled != 0;
}
