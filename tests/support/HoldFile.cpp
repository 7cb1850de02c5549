// Another program that holds a file open without sharing, as the host holds its
// forms: HoldFile.exe PATH [MILLISECONDS]. It lets go of the file after the given
// time (for ever without one) and exits.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2)
        return 2;
    // The test that started it looks whether the file is held yet, and while it
    // looks, the file is open: that moment is waited out.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 1000 && file == INVALID_HANDLE_VALUE; ++attempt) {
        file = CreateFileW(arguments[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_SHARING_VIOLATION)
                return 1;
            Sleep(10);
        }
    }
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    Sleep(count > 2 ? static_cast<DWORD>(std::wcstoul(arguments[2], nullptr, 10)) : INFINITE);
    CloseHandle(file);
    LocalFree(arguments);
    return 0;
}
