/*
 * Clears or reads the virtualization flag on the process's own token, and separately works out the
 * per-user folder that redirected writes would land in.
 */
#include "system/Virtualization.h"

#include "system/Handles.h"
#include "system/Path.h"

#include <windows.h>

void TurnOffVirtualization()
{
    HANDLE token = nullptr;
    // Changing the flag needs TOKEN_ADJUST_DEFAULT; reading it needs only TOKEN_QUERY.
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
    // A failed query reads as off.
    return GetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) && enabled != 0;
}

std::wstring VirtualStoreFolderOf(const std::wstring& folder)
{
    const std::wstring full = FullPathName(folder);
    bool virtualized = false;
    // A variable that comes back unexpanded still equals root and is passed over, so its literal
    // text is never taken for a folder.
    for (const wchar_t* root : {L"%ProgramFiles%", L"%ProgramFiles(x86)%", L"%ProgramW6432%", L"%ProgramData%",
                                L"%SystemRoot%"})
        if (const std::wstring expanded = ExpandEnvironmentText(root); expanded != root && IsInFolder(full, expanded))
            virtualized = true;
    if (!virtualized)
        return {};
    const std::wstring local = KnownFolderPath(KnownFolder::LocalAppData);
    // Only a path with a drive letter can be mapped; a network path gives empty.
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\' || local.empty())
        return {};
    // Dropping the first three characters turns C:\Program Files\App into VirtualStore\Program
    // Files\App.
    return IncludeTrailingSeparator(local) + L"VirtualStore\\" + full.substr(3);
}
