/*
 * Works a separate GUI process from outside, through its window handles, messages and process
 * handle. Bench lays out the folders, RunningProgram starts an executable, and WaitForMainWindow
 * has to come before any use of a control, because it fills the main_ handle that controls are
 * looked up under. A click is posted, the box it brings up is found by polling with WaitFor, and
 * Answer sees that box gone before the next step. Lists, texts and bar values are read back with
 * time-limited messages. WaitFor and Ask throw std::runtime_error when their time runs out.
 */
#include "tests/e2e/Driver.h"

#include "system/Handles.h"
#include "system/Path.h"
#include "system/Utf8.h"
#include "upgrade/FormList.h"

#include <commctrl.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Wine maps drive Z: to the Unix root by default, so "/build/x.exe" becomes "Z:\build\x.exe". Each
// byte becomes one wide character, so the path has to be plain ASCII.
std::wstring FromUnixPath(const char* path)
{
    std::wstring windowsPath = L"Z:";
    for (const char* c = path; *c; ++c)
        windowsPath += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return windowsPath;
}

// Polls until found() gives a non-empty value or the limit passes.
template <class Find>
auto WaitFor(const char* what, Find found)
{
    const auto deadline = Clock::now() + kWaitLimit;
    for (;;) {
        // The search comes before the deadline check, so it runs at least once and a condition
        // that already holds costs no sleep. Any result that tests as true ends the wait: a window
        // handle or a bool.
        if (auto result = found())
            return result;
        // The message spells out the 30 s of kWaitLimit, so the two have to be changed together.
        if (Clock::now() > deadline)
            throw std::runtime_error(std::string("waited 30 s in vain for ") + what);
        std::this_thread::sleep_for(2ms);
    }
}

// The buffer starts zeroed, so a window that has gone in the meantime gives an empty name, which
// matches no class.
std::wstring ClassOf(HWND window)
{
    std::array<wchar_t, 256> name{};
    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return name.data();
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// Carries the criteria into CheckTopLevel and the answer out of it; found stays null when no
// window matches.
struct WindowSearch {
    DWORD process;
    std::wstring className;
    HWND found = nullptr;
};

// Enumeration callbacks are named functions: a lambda has the default calling
// convention, which on 32-bit Windows is not the system's.
BOOL CALLBACK CheckTopLevel(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (IsWindowVisible(window) && ProcessOf(window) == search->process &&
        (search->className.empty() || ClassOf(window) == search->className)) {
        search->found = window;
        // FALSE stops the enumeration at the first match. EnumWindows then returns FALSE as well,
        // so FindTopLevel goes by search.found and not by the return value.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM data)
{
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
    return TRUE;
}

// A visible top-level window of the process, of the class when one is named.
HWND FindTopLevel(DWORD process, const std::wstring& className)
{
    WindowSearch search{process, className};
    EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// EnumChildWindows also descends into children of children, so the result holds all descendants
// and callers filter it by class.
std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// The time limit keeps a hung program from hanging the test. Pointers in lParam work here only for
// messages the system itself carries between processes, such as WM_GETTEXT and LB_GETTEXT; others
// need SendWithData.
LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result))
        throw std::runtime_error("the program did not answer a message within 10 s");
    return static_cast<LRESULT>(result);
}

// Pixels of a screen rectangle, as 0x00RRGGBB values row by row.
std::vector<COLORREF> CapturePixels(HDC source, int left, int top, int width, int height)
{
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    // The negative height puts the top row first, and 32-bit rows need no padding, so the pixel at
    // (x, y) is element y * width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    UniqueGdiObject bitmap(CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    HGDIOBJ old = SelectObject(memory, bitmap.get());
    BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY);
    // GDI may batch its calls; the flush makes sure the copy has reached the bitmap before its
    // memory is read directly.
    GdiFlush();
    std::vector<COLORREF> pixels(static_cast<const COLORREF*>(bits), static_cast<const COLORREF*>(bits) + width * height);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back before
    // the owner of this one leaves scope.
    SelectObject(memory, old);
    DeleteDC(memory);
    return pixels;
}

// The system icon a box shows, told by drawing each candidate on the box's own
// background and comparing it with what the screen shows.
BoxIcon IdentifyIcon(HWND box)
{
    HWND iconControl = nullptr;
    for (HWND child : Children(box))
        if (ClassOf(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            iconControl = child;
    // None means there is no icon to wait for, while Unknown means one is there but matches no
    // candidate yet. WaitForBox tries again only on Unknown.
    if (!iconControl || !IsWindowVisible(iconControl))
        return BoxIcon::None;
    RECT rect{};
    GetWindowRect(iconControl, &rect);
    const int size = GetSystemMetrics(SM_CXICON);
    HDC screen = GetDC(nullptr);
    const std::vector<COLORREF> shown = CapturePixels(screen, rect.left, rect.top, size, size);

    struct Candidate {
        BoxIcon icon;
        const wchar_t* id;
    };
    const Candidate candidates[] = {{BoxIcon::Information, IDI_INFORMATION},
                                    {BoxIcon::Warning, IDI_WARNING},
                                    {BoxIcon::Error, IDI_ERROR},
                                    {BoxIcon::Question, IDI_QUESTION}};
    BoxIcon best = BoxIcon::Unknown;
    // With 32 by 32 icons this is 1024 / 10 = 102, and the strict comparison below accepts up to
    // 101 differing pixels. Each match lowers the bar for the next candidate, so the closest one
    // wins and a tie keeps the earlier.
    std::size_t fewestDifferences = shown.size() / 10; // at most a tenth of the pixels may differ
    HDC memory = CreateCompatibleDC(screen);
    for (const Candidate& candidate : candidates) {
        UniqueGdiObject bitmap(CreateCompatibleBitmap(screen, size, size));
        HGDIOBJ old = SelectObject(memory, bitmap.get());
        UniqueGdiObject background(CreateSolidBrush(shown[0] & 0x00FFFFFF));
        RECT all{0, 0, size, size};
        FillRect(memory, &all, static_cast<HBRUSH>(background.get()));
        DrawIconEx(memory, 0, 0, LoadIconW(nullptr, candidate.id), size, size, 0, nullptr, DI_NORMAL);
        const std::vector<COLORREF> drawn = CapturePixels(memory, 0, 0, size, size);
        SelectObject(memory, old);
        std::size_t differences = 0;
        // The top byte of a 32-bit pixel carries no colour and may differ between the two
        // captures, so it is masked off.
        for (std::size_t i = 0; i < shown.size(); ++i)
            differences += (shown[i] & 0x00FFFFFF) != (drawn[i] & 0x00FFFFFF);
        if (differences < fewestDifferences) {
            fewestDifferences = differences;
            best = candidate.icon;
        }
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return best;
}

} // namespace

void WaitUntil(const char* what, const std::function<bool()>& condition)
{
    WaitFor(what, condition);
}

void PressKey(WORD virtualKey)
{
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = virtualKey;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Press and release go in as one batch, so no other input can fall between them. SendInput
    // returns how many events were inserted, which is less than two when input is blocked.
    if (SendInput(2, keys, sizeof(INPUT)) != 2)
        throw std::runtime_error("the system took no key presses");
}

std::wstring BuiltProgram()
{
    return FromUnixPath(E2E_PROGRAM);
}

std::wstring BuiltHoldFile()
{
    return FromUnixPath(E2E_HOLD_FILE);
}

std::wstring BuiltMarkerDll()
{
    return FromUnixPath(E2E_MARKER_DLL);
}

Holder::Holder(const std::wstring& program, const std::wstring& file, const std::wstring& milliseconds)
{
    // The paths are quoted because they may contain spaces. The string is a local, writable one
    // because CreateProcessW may modify its command line buffer.
    std::wstring commandLine = L"\"" + program + L"\" \"" + file + L"\" " + milliseconds;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
        throw std::runtime_error("cannot start the holder (error " + std::to_string(GetLastError()) + ")");
    // Only a sharing violation proves the hold. A probe that opens the file, or fails for another
    // reason such as a missing file, keeps the wait going until it runs out.
    WaitUntil("the holder to hold the file", [&] {
        const UniqueFile probe(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
    });
}

// TerminateProcess returns before the process is gone, and its files are released only at its end.
// The wait lets a test rely on the file being free after holder.reset(). A holder whose time was
// already up passes straight through.
Holder::~Holder()
{
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

// The file name is fixed, so this matches only a holder started from a copy called Tarvenzo.exe,
// as the held forms tests make it.
std::wstring Holder::Named() const
{
    return L"Tarvenzo.exe（进程 " + std::to_wstring(process_.dwProcessId) + L"）";
}

ScopedVariable::ScopedVariable(const std::wstring& name, const std::wstring& value) : name_(name)
{
    // The first call counts the terminating null and the second does not: for "abc" they return 4
    // and 3, and the resize drops the null. A variable set to nothing still gives 1, so it is told
    // apart from one that does not exist.
    if (const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0); size > 0) {
        std::wstring old(size, L'\0');
        old.resize(GetEnvironmentVariableW(name.c_str(), old.data(), size));
        old_ = old;
    }
    SetEnvironmentVariableW(name.c_str(), value.c_str());
}

ScopedVariable::~ScopedVariable()
{
    // A null value deletes the variable, so one that did not exist before does not exist
    // afterwards.
    SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr);
}

// root is declared before the paths, so it is already made when appDir and hostDir are derived
// from it; moving it down in the class would break this.
Bench::Bench(const std::wstring& appDirectory)
    : appDir(appDirectory.empty() ? root / L"app" : appDirectory), hostDir(root / L"host")
{
    const std::wstring appFolder = IncludeTrailingSeparator(appDir);
    MakeFolder(appDir);
    program = appFolder + L"Project1.exe";
    // FALSE lets the copy replace a program already there, which can happen when the caller names
    // the folder.
    if (!CopyFileW(BuiltProgram().c_str(), program.c_str(), FALSE))
        throw std::runtime_error("cannot copy the program into the test folder");
    sourceDir = appFolder + kSourceFolderName;
    MakeFolder(sourceDir);
    systemDir = hostDir + L"\\System";
    MakeFolder(hostDir);
    MakeFolder(systemDir);
}

std::wstring Bench::AddForm(const std::wstring& name, const std::string& content) const
{
    const std::wstring path = sourceDir + L"\\" + name;
    WriteTextFile(path, content);
    return path;
}

RunningProgram::RunningProgram(const std::wstring& program, const std::wstring& arguments,
                               const std::wstring& currentFolder, const std::wstring& desktop)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // lpDesktop takes a writable string, hence the copy, which has to live until CreateProcessW
    // returns. Left null, the program starts on the desktop of this process.
    std::wstring desktopName = desktop;
    if (!desktopName.empty())
        startup.lpDesktop = desktopName.data();
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    std::wstring elsewhere = currentFolder;
    if (elsewhere.empty()) {
        // The first call returns the size with the terminating null, the second the length without
        // it: 20 and then 19 for "C:\windows\system32".
        elsewhere.resize(GetSystemDirectoryW(nullptr, 0));
        elsewhere.resize(GetSystemDirectoryW(elsewhere.data(), static_cast<UINT>(elsewhere.size())));
    }
    // The null environment block hands down this process's own variables, which is how a
    // ScopedVariable reaches the program.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, elsewhere.c_str(),
                        &startup, &process_))
        throw std::runtime_error("cannot start the program (error " + std::to_string(GetLastError()) + ")");
}

// The window is asked to close only when no box stands in front of it. With a box open, or no main
// window ever waited for, the program gets ten seconds to end by itself and is then terminated.
// The second wait makes sure it is gone before its handles are closed.
RunningProgram::~RunningProgram()
{
    if (main_ && IsWindow(main_) && !HasBox())
        PostMessageW(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

// Has to run before Child and the calls built on it. Until then main_ is null, and
// EnumChildWindows on a null parent goes through the top-level windows of the desktop instead.
HWND RunningProgram::WaitForMainWindow(const wchar_t* className)
{
    main_ = WaitFor("the main window", [&] { return FindTopLevel(process_.dwProcessId, className); });
    WaitUntilIdle();
    return main_;
}

HWND RunningProgram::Child(const wchar_t* className) const
{
    // Window class names are not case-sensitive, and a control may report its class in another
    // case than the one asked for. The first match is returned, so a second control of the same
    // class is not reachable this way.
    for (HWND child : Children(main_))
        if (_wcsicmp(ClassOf(child).c_str(), className) == 0)
            return child;
    return nullptr;
}

void RunningProgram::ClickUpgrade() const
{
    // Posted, not sent: the click can open a modal box, and a sent click would not return until
    // someone had answered it.
    PostMessageW(Button(), BM_CLICK, 0, 0);
}

bool RunningProgram::HasBox() const
{
    // "#32770" is the system's class for dialogs, so any visible dialog of the process counts as a
    // box.
    return FindTopLevel(process_.dwProcessId, L"#32770") != nullptr;
}

bool RunningProgram::HasExited() const
{
    return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
}

bool RunningProgram::ShowsAnyWindow() const
{
    return FindTopLevel(process_.dwProcessId, L"") != nullptr;
}

DWORD RunningProgram::WaitForExit(bool& showedAWindow) const
{
    showedAWindow = false;
    WaitFor("the program to end", [&] {
        // Windows are looked at before the exit check in every round, and once seen the flag stays
        // set. It is a sample taken between short sleeps, so a window that comes and goes within
        // one can be missed. A run longer than kWaitLimit throws.
        showedAWindow = showedAWindow || ShowsAnyWindow();
        return HasExited();
    });
    DWORD exitCode = 0;
    // Read only after the end is certain; a process still running would give STILL_ACTIVE here.
    GetExitCodeProcess(process_.hProcess, &exitCode);
    return exitCode;
}

MessageBoxSeen RunningProgram::WaitForBox() const
{
    MessageBoxSeen box;
    box.window = WaitFor("a message box", [&] { return FindTopLevel(process_.dwProcessId, L"#32770"); });
    box.caption = WindowText(box.window);
    box.text = WindowText(GetDlgItem(box.window, 0xFFFF));
    // The ids keep the order of the enumeration, and the tests compare that order too, as in
    // {IDRETRY, IDCANCEL}. Hidden buttons are left out.
    for (HWND child : Children(box.window))
        if (ClassOf(child) == L"Button" && IsWindowVisible(child))
            box.buttons.push_back(GetDlgCtrlID(child));
    // A box can be visible before its icon is drawn, so Unknown means look again. A box returned
    // from here therefore never has Unknown; an icon that stays unrecognised ends in a throw.
    WaitFor("the box's icon to be painted", [&] {
        box.icon = IdentifyIcon(box.window);
        return box.icon != BoxIcon::Unknown;
    });
    return box;
}

void RunningProgram::Answer(const MessageBoxSeen& box, int buttonId) const
{
    // Posted for the same reason as in ClickUpgrade: the click may lead straight to another modal
    // box. An id the box does not have clicks nothing, and the wait below runs out.
    PostMessageW(GetDlgItem(box.window, buttonId), BM_CLICK, 0, 0);
    // Waiting for this very handle to go keeps a following WaitForBox from finding the box just
    // answered.
    WaitFor("the box to close", [&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
}

void RunningProgram::WaitUntilIdle() const
{
    WaitFor("the program to be idle", [&] {
        DWORD_PTR result = 0;
        // WM_NULL does nothing, so an answer shows only that the window's thread is handling
        // messages. A modal box handles messages as well, which is why HasBox has to be ruled out
        // first.
        return !HasBox() && SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 200, &result) != 0;
    });
}

LRESULT RunningProgram::SendWithData(HWND window, UINT message, WPARAM wParam, void* data, std::size_t size) const
{
    const auto release = [this](void* memory) { VirtualFreeEx(process_.hProcess, memory, 0, MEM_RELEASE); };
    // An address in this process means nothing in the other, so the data gets a block there. The
    // conditions below run in order and stop at the first failure: allocate, write, send, read
    // back. The block is released on every way out, including the throw.
    const std::unique_ptr<void, decltype(release)> remote(
        VirtualAllocEx(process_.hProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), release);
    DWORD_PTR result = 0;
    if (!remote || !WriteProcessMemory(process_.hProcess, remote.get(), data, size, nullptr) ||
        !SendMessageTimeoutW(window, message, wParam, reinterpret_cast<LPARAM>(remote.get()), SMTO_ABORTIFHUNG,
                             10000, &result) ||
        !ReadProcessMemory(process_.hProcess, remote.get(), data, size, nullptr))
        throw std::runtime_error("cannot send the program a message with data");
    return static_cast<LRESULT>(result);
}

RECT RunningProgram::MoveToMonitorOfDpi(int dpi) const
{
    RECT now{};
    GetWindowRect(main_, &now);
    // The client area is 350 by 176 at 96 dpi, so 144 dpi gives 525 by 264.
    RECT suggested{0, 0, MulDiv(350, dpi, 96), MulDiv(176, dpi, 96)};
    AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongW(main_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(main_, GWL_EXSTYLE)));
    // Adding the frame moves the left and top edges below zero. With a frame reaching to (-8, -31)
    // and the window at (100, 50), the shift is (108, 81), which puts the corner back where it
    // was.
    OffsetRect(&suggested, now.left - suggested.left, now.top - suggested.top);
    // SendWithData overwrites what it is given with what the program left there, so a copy is sent
    // and the returned rectangle stays as suggested.
    RECT sent = suggested;
    SendWithData(main_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), &sent, sizeof sent);
    return suggested;
}

std::vector<std::wstring> RunningProgram::ListEntries() const
{
    std::vector<std::wstring> entries;
    const auto count = static_cast<int>(Ask(List(), LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        // The extra character is for the terminating null, which neither length counts: "a.tqf"
        // needs 6, and the resize brings it back to 5.
        std::wstring text(static_cast<std::size_t>(Ask(List(), LB_GETTEXTLEN, i)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(Ask(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        entries.push_back(text);
    }
    return entries;
}

int RunningProgram::Selected() const
{
    // Gives -1 (LB_ERR) when no entry is selected.
    return static_cast<int>(Ask(List(), LB_GETCURSEL));
}

int RunningProgram::BarMax() const
{
    // FALSE asks for the upper limit. The zero lParam means no PBRANGE is to be filled, so the
    // value comes back as the plain result.
    return static_cast<int>(Ask(Bar(), PBM_GETRANGE, FALSE));
}

int RunningProgram::BarPosition() const
{
    return static_cast<int>(Ask(Bar(), PBM_GETPOS));
}

// Asks about the program's first thread, so it sees the focus only in windows of that thread. The
// result is null when none of them has it.
HWND RunningProgram::FocusedWindow() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
}

// Keeps its own shorter deadline instead of using WaitFor, because running out of time is not an
// error here: the caller gets the window that does have the focus and can compare it.
HWND RunningProgram::WaitForFocusOn(HWND expected) const
{
    const auto deadline = Clock::now() + 5s;
    while (FocusedWindow() != expected && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    return FocusedWindow();
}

const char* Name(BoxIcon icon)
{
    // There is no default case, so a compiler can warn about an enumerator added without a name.
    switch (icon) {
    case BoxIcon::None: return "none";
    case BoxIcon::Information: return "information";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Error: return "error";
    case BoxIcon::Question: return "question";
    case BoxIcon::Unknown: break;
    }
    return "unknown";
}

// Sends WM_GETTEXT itself because GetWindowTextW does not fetch the text of a control in another
// process. The buffer size passed includes the null, while the returned length does not.
std::wstring WindowText(HWND window)
{
    const auto length = static_cast<std::size_t>(Ask(window, WM_GETTEXTLENGTH));
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<std::size_t>(Ask(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

RECT RectInParent(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // The count of 2 treats the rectangle as its two corner points. For a window without parent or
    // owner the coordinates stay those of the screen.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring SaveScreenshot(HWND window, const std::wstring& name)
{
    // Wine cannot read back what the X server shows, so the bench's screenshot
    // watcher takes the picture; without one there is no picture, and no failure.
    RECT rect{};
    GetWindowRect(window, &rect);
    const std::wstring folder = FromUnixPath(E2E_SCREENSHOT_DIR);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring request = folder + L"\\" + name + L".request";
    const std::wstring picture = folder + L"\\" + name + L".png";
    // A picture left by an earlier run would otherwise be taken for the answer to this request.
    DeleteFileW(picture.c_str());
    // The request holds width, height, left and top: a window from (100, 50) to (460, 260) is
    // written as "360 210 100 50".
    WriteTextFile(request, std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top) + " " +
                               std::to_string(rect.left) + " " + std::to_string(rect.top) + "\n");
    // The request file disappearing is the signal that it was handled. The wait lasts about 10 s
    // at most, 500 rounds of 20 ms.
    for (int i = 0; i < 500 && Exists(request); ++i)
        Sleep(20);
    if (Exists(picture))
        return picture;
    // Withdraws the request, so that a watcher started later does not act on it.
    DeleteFileW(request.c_str());
    std::fprintf(stderr, "no screenshot watcher answered; no picture taken\n");
    return {};
}

namespace {

// The program's window font, "宋体" -13 at 96 dpi, made for a resolution.
UniqueGdiObject ProgramFont(int dpi)
{
    // A negative height asks for the character height without internal leading. MulDiv rounds to
    // the nearest whole number: 144 dpi gives 19.5 and so -20.
    return UniqueGdiObject(CreateFontW(-MulDiv(13, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                       L"宋体"));
}

// Measures with the program's font selected into a screen DC.
template <class Measure>
int MeasureInProgramFont(int dpi, Measure measure)
{
    const UniqueGdiObject font = ProgramFont(dpi);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font.get());
    const int result = measure(screen);
    // The font has to be out of the DC before its owner, declared first, goes at the end of the
    // function.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return result;
}

} // namespace

int ProgramTextWidth(const std::wstring& text, int dpi)
{
    return MeasureInProgramFont(dpi, [&](HDC dc) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    });
}

int ProgramLineHeight(int dpi)
{
    return MeasureInProgramFont(dpi, [](HDC dc) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        // tmHeight is ascent plus descent; the external leading between lines is not in it.
        return static_cast<int>(metrics.tmHeight);
    });
}

void StartUnix(const std::string& command, const std::wstring& doneMark)
{
    // A mark left from before would make the command look finished at once.
    DeleteFileW(doneMark.c_str());
    // The command stands inside double quotes and the mark's path inside single ones, so neither
    // may contain its own kind of quote. After the semicolon, touch runs whether the command
    // succeeded or not: the mark says that it ended, not that it worked.
    std::wstring line = L"/bin/sh -c \"" + FromUtf8(command + "; touch '" + UnixPathOf(doneMark) + "'") + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("the Unix shell could not be started: " + command);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The folder for the mark has to outlive the wait, so it is a local here. A command that takes
// longer than kWaitLimit throws, and its exit status is not reported.
void RunUnix(const std::string& command)
{
    TempFolder marks;
    const std::wstring done = marks / L"done";
    StartUnix(command, done);
    WaitUntil("the Unix command", [&] { return Exists(done); });
}

std::string UnixPathOf(const std::wstring& path)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    // Wine's kernel32 exports this function and Windows' does not, so a null lookup means the code
    // is not running under Wine.
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return {};
    char* name = unixName(path.c_str());
    std::string text = name ? name : "";
    // The name is allocated on the process heap and belongs to the caller, so it is freed here
    // once it has been copied.
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}
