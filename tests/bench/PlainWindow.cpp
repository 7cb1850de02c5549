// The like-for-like baseline for start-up and memory: the same window written in
// plain Win32 with no layer of ours: the same four system controls (the list
// filled from the same forms folder, the system progress bar), the same font,
// built by the same toolchain with the same settings and the same resources
// (icon, manifest, version).
#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A read-only edit sends this message too, so the notice gets the dialog's grey instead of
    // white. The brush belongs to the system and must not be deleted.
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Creates a control that shows along with its parent, placed in client coordinates. The control
// does not own the font, so the font must outlive it; no redraw is asked for, as the parent is
// still hidden.
HWND Child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, int left, int top,
           int width, int height, HFONT font)
{
    HWND child = CreateWindowExW(exStyle, windowClass, text, style | WS_CHILD | WS_VISIBLE, left, top, width, height,
                                 parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    // Cuts the buffer to the length written, so the search for the last backslash sees only the
    // path: C:\Apps\plain.exe gives C:\Apps.
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\'));
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // Registers the progress bar's class, without which creating that control below could fail.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.lpszClassName = L"PlainWindow";
    RegisterClassW(&windowClass);
    // The size includes caption and frame. Without WS_VISIBLE the window stays hidden while its
    // controls are made and filled.
    HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, L"PlainWindow", L"新表格升级",
                                  WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 356, 205, nullptr, nullptr,
                                  instance, nullptr);
    // A negative height asks for characters 13 units high, not counting internal leading.
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
    // LBS_SORT orders the names as they are added, whatever order the search returns;
    // LBS_NOINTEGRALHEIGHT keeps the height at exactly 135.
    HWND list = Child(window, L"LISTBOX", L"", WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOINTEGRALHEIGHT,
                      WS_EX_CLIENTEDGE, 8, 8, 145, 135, font);
    Child(window, L"BUTTON", L"升级", BS_PUSHBUTTON | WS_TABSTOP, 0, 264, 124, 75, 25, font);
    HWND bar = Child(window, PROGRESS_CLASSW, L"", PBS_SMOOTH, 0, 7, 151, 337, 17, font);
    SendMessageW(bar, PBM_SETRANGE32, 0, 40);
    Child(window, L"EDIT", L"    根所国家规范新要求，我们\r\n\r\n及时对软件中部分检验批表格进\r\n\r\n行了调整（共40张），请进行表\r\n\r\n格升级！",
          ES_MULTILINE | ES_READONLY, 0, 160, 8, 185, 105, font);

    // Made the current folder so that the search can use a bare pattern.
    const std::wstring forms = ProgramFolder() + L"\\北京建安部分改动表格";
    SetCurrentDirectoryW(forms.c_str());
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(L"*.tqf", &found);
    if (search != INVALID_HANDLE_VALUE) {
        // The first name came with FindFirstFileW, so it is added before the next is asked for.
        // With no match the list stays empty and there is no handle to close.
        do
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
        while (FindNextFileW(search, &found));
        FindClose(search);
    }

    // Shown only once the list is full, so a start-up time measured to this point includes reading
    // the folder. UpdateWindow paints without waiting for the loop.
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message{};
    // Ends on WM_QUIT, which returns 0, and on an error, which returns -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab and other dialog keys. A message it has processed is already dispatched and
        // must not be dispatched again.
        if (IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The controls went with the window before the loop ended, so none still uses the font.
    DeleteObject(font);
    return 0;
}
