/*
 * Pumps the thread's messages while waiting, so the hidden window's procedure can hear the session
 * ending and set the flag that stops the wait.
 */
#include "window/SessionWatch.h"

namespace {

constexpr wchar_t kClassName[] = L"FormUpgradeSessionWatch";

} // namespace

SessionWatch::SessionWatch()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass); // a second watch finds it registered
    // Top-level though never shown: a message-only window would miss the session broadcasts.
    window_.reset(CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    if (window_)
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void SessionWatch::Wait(unsigned long milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    for (DWORD left = milliseconds; !ending_;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
        MSG message{};
        // The wait wakes only for new input, so the queue is emptied first.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        // The signed difference survives the tick counter's wrap: end 5 at tick 0xFFFFFFFB leaves
        // 10.
        const auto remaining = static_cast<long>(end - GetTickCount());
        if (remaining <= 0)
            break;
        left = static_cast<DWORD>(remaining);
    }
}

LRESULT CALLBACK SessionWatch::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages sent during creation, before the pointer is stored.
    auto* watch = reinterpret_cast<SessionWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (watch && message == WM_QUERYENDSESSION) {
        watch->ending_ = true;
        return TRUE;
    }
    if (watch && message == WM_ENDSESSION && wParam)
        watch->ending_ = true;
    return DefWindowProcW(window, message, wParam, lParam);
}
