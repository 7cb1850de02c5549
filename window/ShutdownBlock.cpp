#include "window/ShutdownBlock.h"

#include "system/SystemLibrary.h"

// Both functions are looked up at run time: Windows XP has neither, and the
// program must still start there.

void BlockShutdown(HWND window, const std::wstring& reason)
{
    BOOL(WINAPI * create)(HWND, LPCWSTR) = nullptr;
    if (FindFunction(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonCreate", create))
        create(window, reason.c_str());
}

void UnblockShutdown(HWND window)
{
    BOOL(WINAPI * destroy)(HWND) = nullptr;
    if (FindFunction(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonDestroy", destroy))
        destroy(window);
}
