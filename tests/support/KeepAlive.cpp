// Holds a hidden window open under Wine between test programs, so Wine's desktop
// and services stay up and each test program starts fast.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    CreateWindowExW(0, L"STATIC", L"wine keep-alive", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
