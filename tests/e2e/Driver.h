#pragma once
// Drives the real program as a user would: starts it, reads its window and
// controls, clicks, and reads and answers its message boxes.
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// The notice the window shows, its seven lines as the memo holds them.
inline const std::wstring kNoticeText = L"    根所国家规范新要求，我们\r\n\r\n及时对软件中部分检验批表格进\r\n\r\n"
                                        L"行了调整（共40张），请进行表\r\n\r\n格升级！";

// Every wait is bounded; a wait that runs out fails the test and says what it waited for.
inline constexpr auto kWaitLimit = 30s;

// Waits until the condition holds; a wait that runs out fails the test.
void WaitUntil(const char* what, const std::function<bool()>& condition);

// Presses and releases a key as a person would, through the system's input,
// for whichever window has the focus.
void PressKey(WORD virtualKey);

// The Unix path Wine keeps a Windows path at; empty outside Wine.
std::string UnixPathOf(const std::wstring& path);

// Starts a command of the Unix shell (Wine runs it beside the programs), which
// makes the file doneMark once it is done: Wine's handle of a Unix process does
// not wait for it.
void StartUnix(const std::string& command, const std::wstring& doneMark);
// Runs it to its end.
void RunUnix(const std::string& command);

// The program as built, as a Windows path.
std::wstring BuiltProgram();
// The helper that holds a file open without sharing (HoldFile.exe PATH [MILLISECONDS]).
std::wstring BuiltHoldFile();
// A DLL that leaves "<its own path>.loaded" once any process loads it.
std::wstring BuiltMarkerDll();

// A program holding a file open without sharing (a copy of HoldFile.exe, such as
// the host's own program) until it is ended or its time is up; made once it holds it.
class Holder {
public:
    Holder(const std::wstring& program, const std::wstring& file, const std::wstring& milliseconds = L"");
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    // How the box and the log name it.
    std::wstring Named() const;
    HANDLE Process() const { return process_.hProcess; }

private:
    PROCESS_INFORMATION process_{};
};

// An environment variable set for the programs started meanwhile, which
// inherit it; the old value comes back when it goes.
class ScopedVariable {
public:
    ScopedVariable(const std::wstring& name, const std::wstring& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// A folder for one test: the program copied into app\, its source folder beside
// it, and a host installation in host\ with a System folder.
class Bench {
public:
    // appDir: where the program goes, when not in the bench's own folder.
    explicit Bench(const std::wstring& appDir = L"");

    std::wstring AddForm(const std::wstring& name, const std::string& content) const;
    std::wstring Installed(const std::wstring& name) const { return systemDir + L"\\" + name; }

    TempFolder root;
    std::wstring appDir, program, sourceDir, hostDir, systemDir;
};

enum class BoxIcon { None, Information, Warning, Error, Question, Unknown };
const char* Name(BoxIcon icon);

struct MessageBoxSeen {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;
    std::vector<int> buttons; // control ids: IDOK, IDYES, IDNO, ...
    BoxIcon icon = BoxIcon::Unknown;
};

class RunningProgram {
public:
    // Starts the program, with its arguments as they would be typed after its
    // quoted name, in the given current folder (the system folder when none is
    // given: nothing may rest on the folder it is started in), on the given
    // "station\desktop" when one is named.
    explicit RunningProgram(const std::wstring& program, const std::wstring& arguments = L"",
                            const std::wstring& currentFolder = L"", const std::wstring& desktop = L"");
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The main window, once it is shown and answers.
    HWND WaitForMainWindow(const wchar_t* className = L"TMainForm");
    HWND Main() const { return main_; }
    HWND Child(const wchar_t* className) const;
    HWND List() const { return Child(L"ListBox"); }
    HWND Button() const { return Child(L"Button"); }
    HWND Bar() const { return Child(L"msctls_progress32"); }
    HWND Memo() const { return Child(L"Edit"); }

    void ClickUpgrade() const;
    // The next message box of the program, once it is painted.
    MessageBoxSeen WaitForBox() const;
    // Clicks a box's button and waits until the box is gone.
    void Answer(const MessageBoxSeen& box, int buttonId) const;
    // Waits until the program shows no box and its window answers again.
    void WaitUntilIdle() const;
    bool HasBox() const;
    bool HasExited() const;
    // Whether the program shows any window of its own now.
    bool ShowsAnyWindow() const;
    // Waits for the program to end, watching whether it ever showed a window;
    // returns its exit code.
    DWORD WaitForExit(bool& showedAWindow) const;
    HANDLE Process() const { return process_.hProcess; }
    DWORD ThreadId() const { return process_.dwThreadId; }

    // Sends a message whose lParam points at data: the data is copied into the
    // program's memory for it, and what the program wrote there back into data.
    LRESULT SendWithData(HWND window, UINT message, WPARAM wParam, void* data, std::size_t size) const;
    // Tells the program, as Windows does when its window moves to a monitor of
    // that resolution, with the rectangle Windows suggests (the same corner, the
    // client area scaled, the frame around it); returns that rectangle.
    RECT MoveToMonitorOfDpi(int dpi) const;

    std::vector<std::wstring> ListEntries() const;
    int Selected() const;
    int BarMax() const;
    int BarPosition() const;
    HWND FocusedWindow() const;
    // The focused window once it is the expected one, or after a few seconds
    // whatever it then is: keys posted to the program are handled after any
    // message sent to it meanwhile, so idle does not mean they were handled.
    HWND WaitForFocusOn(HWND expected) const;

private:
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
};

std::wstring WindowText(HWND window);
// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);
// Saves what the screen shows of a window as a BMP file in the build's screenshot folder.
std::wstring SaveScreenshot(HWND window, const std::wstring& name);
// The text width the program measures: its window font, "宋体" -13 at 96 dpi,
// made for the given resolution.
int ProgramTextWidth(const std::wstring& text, int dpi = 96);
// The height of a line of text in the program's window font at that resolution.
int ProgramLineHeight(int dpi);
