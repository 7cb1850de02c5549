#include "window/ShutdownBlock.h"

namespace {

// Looked up at run time: Windows XP has neither function, and the program must
// still start there.
template <class Function>
Function User32Function(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

} // namespace

void BlockShutdown(HWND window, const std::wstring& reason)
{
    using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
    if (const auto create = User32Function<Create>("ShutdownBlockReasonCreate"))
        create(window, reason.c_str());
}

void UnblockShutdown(HWND window)
{
    using Destroy = BOOL(WINAPI*)(HWND);
    if (const auto destroy = User32Function<Destroy>("ShutdownBlockReasonDestroy"))
        destroy(window);
}
