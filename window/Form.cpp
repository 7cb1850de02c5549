#include "window/Form.h"

#include "system/ErrorText.h"
#include "system/Exceptions.h"
#include "system/SystemLibrary.h"
#include "system/Text.h"
#include "window/Control.h"
#include "window/FailureMessage.h"
#include "window/MessageLoop.h"
#include "window/ShutdownBlock.h"

#include <string_view>

namespace {

// Carries the owner into the enumeration and the box found back out.
struct BoxSearch {
    HWND owner, box;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<BoxSearch*>(parameter);
    // Room for seven characters and the terminator: a longer class name is cut to seven and so
    // cannot equal the six of "#32770".
    wchar_t className[8]{};
    GetClassNameW(window, className, 8);
    if (GetWindow(window, GW_OWNER) != search.owner || std::wstring_view(className) != L"#32770")
        return TRUE;
    search.box = window;
    return FALSE;
}

// The message box (a dialog of class "#32770") the window owns, if one is shown.
HWND OwnedBox(HWND owner)
{
    BoxSearch search{owner, nullptr};
    // Looks only at the calling thread's windows, so it must be called on the thread that shows
    // the box.
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedBox, reinterpret_cast<LPARAM>(&search));
    return search.box;
}

// WM_DPICHANGED, which Windows sends from 8.1 on: the window moved to a monitor
// of another resolution, or its monitor's resolution changed.
constexpr UINT kDpiChanged = 0x02E0;

constexpr DWORD kDialogStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// The resolution of the monitor the window is on (Windows 10 1607 and later);
// before that the system's, which every monitor then shares.
int WindowDpi(HWND window)
{
    // Looked up at run time, so the program still starts on a Windows without this function. A
    // result of 0 also falls back to the screen's resolution.
    UINT(WINAPI * dpiForWindow)(HWND) = nullptr;
    if (FindFunction(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow", dpiForWindow))
        if (const UINT dpi = dpiForWindow(window))
            return static_cast<int>(dpi);
    return ScreenDpi();
}

// The window's size around a client area, its caption and borders drawn at the
// given resolution (Windows 10 1607 and later; before that at the system's).
SIZE FrameAround(int clientWidth, int clientHeight, int dpi)
{
    RECT frame{0, 0, clientWidth, clientHeight};
    BOOL(WINAPI * adjustForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    if (!FindFunction(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi", adjustForDpi) ||
        !adjustForDpi(&frame, kDialogStyle, FALSE, kDialogExStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    // The adjusted left and top are negative: with 3-pixel sides, a client width of 400 runs from
    // -3 to 403, giving 406.
    return {frame.right - frame.left, frame.bottom - frame.top};
}

UniqueGdiObject LayoutFont(const FontLayout& layout, const LayoutScale& scale)
{
    LOGFONTW font{};
    font.lfHeight = scale(layout.height);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = layout.charset;
    // Stops one short of the array; the zeroed structure supplies the terminator.
    layout.name.copy(font.lfFaceName, LF_FACESIZE - 1);
    return UniqueGdiObject(CreateFontIndirectW(&font));
}

void RegisterFormClass(const std::wstring& className, int color, WNDPROC windowProc)
{
    WNDCLASSEXW windowClass{};
    if (GetClassInfoExW(GetModuleHandleW(nullptr), className.c_str(), &windowClass))
        return;
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(color);
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassExW(&windowClass))
        throw Exception(Concat({L"无法注册窗口类 ", className, L" (", ErrorText(GetLastError()), L")"}));
}

} // namespace

TForm::~TForm()
{
    // Done here, ahead of the members' own destruction, so the window does not outlive the font
    // and fields it uses.
    window_.reset();
}

// The order matters: the window's monitor gives the scale, the font must exist before the controls
// receive it, and OnCreate comes last so that its handler finds everything in place. Creation
// errors are thrown to the caller, while those of OnCreate go to OnFailure.
void TForm::Load()
{
    CreateWindowFromLayout();
    const LayoutScale scale{WindowDpi(Handle())};
    font_ = LayoutFont(layout_.font, scale);
    CreateControls(scale);
    SizeWindow(scale);
    if (OnCreate)
        HandleEvent(OnCreate);
}

void TForm::Bind(TControl& field, int id)
{
    // Keeps a pointer without owning the field, which must live as long as the form uses it. Of
    // two fields with one id, BoundField finds the first.
    fields_.emplace_back(id, &field);
}

TControl* TForm::BoundField(int id) const
{
    for (const auto& [boundId, field] : fields_)
        if (boundId == id)
            return field;
    return nullptr;
}

void TForm::CreateWindowFromLayout()
{
    const std::wstring className(layout_.className);
    RegisterFormClass(className, layout_.color, &TForm::WindowProc);
    // Sized once it exists: its size depends on the monitor it is made on.
    HWND window = CreateWindowExW(kDialogExStyle, className.c_str(), std::wstring(layout_.caption).c_str(),
                                  kDialogStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (!window)
        throw Exception(L"无法创建窗口 (" + ErrorText(GetLastError()) + L")");
    window_.reset(window);
}

void TForm::SizeWindow(const LayoutScale& scale) const
{
    const SIZE frame = FrameAround(scale(layout_.clientWidth), scale(layout_.clientHeight), scale.dpi);
    SetWindowPos(Handle(), nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CreateControls(const LayoutScale& scale)
{
    // Controls are created in layout order, which becomes the order Tab moves through them.
    for (const ControlLayout& entry : layout_.controls) {
        TControl* field = BoundField(entry.id);
        if (!field)
            throw Exception(L"窗体没有绑定控件 " + DecimalText(entry.id));
        field->CreateFrom(Handle(), entry, scale, static_cast<HFONT>(font_.get()));
    }
}

void TForm::LayOutAgain(const LayoutScale& scale, const RECT& frame)
{
    // Held in a local while the controls change over, since they still use the font in font_.
    UniqueGdiObject font = LayoutFont(layout_.font, scale);
    for (const ControlLayout& entry : layout_.controls)
        if (const TControl* field = BoundField(entry.id))
            field->Place(entry, scale, static_cast<HFONT>(font.get()));
    font_ = std::move(font); // the old one goes once no control uses it
    SetWindowPos(Handle(), nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Run, not HandleEvent: the resolution can change while another handler is processing
    // messages, and the guard would drop this call.
    if (OnAfterMonitorDpiChanged)
        Run(OnAfterMonitorDpiChanged);
}

void TForm::HandleEvent(const std::function<void()>& handler) noexcept
{
    // A handler that processes messages can let a second click in; it is ignored, not queued.
    if (inEvent_)
        return;
    inEvent_ = true;
    Run(handler);
    // Reached even when the handler throws, because Run catches everything.
    inEvent_ = false;
}

// CurrentFailureMessage is called inside the catch block, while the exception is still the current
// one. OnFailure itself must not throw: leaving a noexcept function that way ends the program.
void TForm::Run(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        const std::wstring message = CurrentFailureMessage();
        if (OnFailure)
            OnFailure(message);
    }
}

void TForm::SetBusy(bool busy, const std::wstring& reason)
{
    // Calls do not nest: one SetBusy(false) ends the state however many times true was asked for.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy) {
        // Disabling the focused control would leave no window with the focus.
        KeepFocus();
        SetFocus(Handle());
        BlockShutdown(Handle(), reason);
        blocksShutdown_ = true;
    } else {
        // Does nothing if the block was already lifted while the form was busy.
        AllowShutdown();
    }
    // The controls that take input; the others keep their look.
    for (const auto& [id, field] : fields_)
        if (GetWindowLongW(field->Handle(), GWL_STYLE) & WS_TABSTOP)
            field->SetEnabled(!busy);
    EnableMenuItem(GetSystemMenu(Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND | (busy ? MF_GRAYED : MF_ENABLED));
    // Comes after the controls are enabled, since RestoreFocus passes over a disabled one. If
    // another window is active, WM_ACTIVATE restores the focus later.
    if (!busy && GetActiveWindow() == Handle())
        RestoreFocus();
}

int TForm::MessageBoxEndedBySession(const std::wstring& text, const std::wstring& caption, unsigned flags)
{
    // Tells WM_QUERYENDSESSION, which arrives while the box is open, that it may cancel the box.
    sessionEndsBox_ = true;
    const int answer = MessageBoxW(Handle(), text.c_str(), caption.c_str(), flags);
    sessionEndsBox_ = false;
    return answer;
}

void TForm::AllowShutdown()
{
    if (!blocksShutdown_)
        return;
    // Separate from busy_, so the session may end while the controls are still disabled.
    blocksShutdown_ = false;
    UnblockShutdown(Handle());
}

void TForm::KeepFocus()
{
    HWND focus = GetFocus();
    // Focus on the form itself is not saved, so switching away while busy keeps the control
    // remembered by SetBusy.
    if (focus && IsChild(Handle(), focus))
        savedFocus_ = focus;
}

void TForm::RestoreFocus()
{
    if (savedFocus_ && IsWindow(savedFocus_) && IsWindowEnabled(savedFocus_))
        SetFocus(savedFocus_);
    else if (HWND first = busy_ ? nullptr : GetNextDlgTabItem(Handle(), nullptr, FALSE))
        SetFocus(first);
    else
        SetFocus(Handle());
}

// The leading :: is needed, as this member hides the global function of the same name.
void TForm::ProcessMessages() const
{
    ::ProcessMessages(Handle());
}

void TForm::ProcessMessagesFor(unsigned long milliseconds) const
{
    ::ProcessMessagesFor(Handle(), milliseconds);
}

void TForm::ProcessMessagesUntil(HANDLE object) const
{
    ::ProcessMessagesUntil(Handle(), object);
}

void TForm::Show()
{
    // Moved onto a monitor of another resolution, the window is laid out again
    // at another size: it is then centred once more.
    for (int placing = 0; placing < 2; ++placing) {
        RECT frame{};
        GetWindowRect(Handle(), &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // A 400 by 300 window on a 1920 by 1080 screen goes to 760, 390.
        SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        GetWindowRect(Handle(), &frame);
        // An unchanged size means the centring was right; otherwise the second pass uses the new
        // size.
        if (frame.right - frame.left == width && frame.bottom - frame.top == height)
            break;
    }
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
    RestoreFocus();
}

TControl* TForm::ControlOf(HWND child) const
{
    for (const auto& [id, field] : fields_)
        if (field->Handle() == child)
            return field;
    return nullptr;
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Creation passes the form as its parameter; storing it here lets later messages find it.
    // Messages that come earlier have no form and get the default handling.
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form || !form->window_)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Other notifications, such as a list box's selection change, carry a different code and
        // go to the default handling.
        if (HIWORD(wParam) == BN_CLICKED) {
            TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
            if (control && control->OnClick)
                HandleEvent(control->OnClick);
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        if (TControl* control = ControlOf(reinterpret_cast<HWND>(lParam))) {
            auto dc = reinterpret_cast<HDC>(wParam);
            // The text background and the returned brush use the same colour, or the letters would
            // stand on patches. The system owns the brush, so nobody deletes it.
            SetBkColor(dc, GetSysColor(control->Color()));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(control->Color()));
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Saved on the way out, for RestoreFocus when the window is active again.
            KeepFocus();
            break;
        }
        if (!HIWORD(wParam)) { // not minimised
            RestoreFocus();
            // Skips the default handling, which would move the focus to the form itself.
            return 0;
        }
        break;
    case kDpiChanged:
        // The message brings the new resolution in wParam and the suggested window rectangle in
        // lParam.
        LayOutAgain(LayoutScale{HIWORD(wParam)}, *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        if (busy_)
            return 0; // the close box is greyed, but Alt+F4 and others still ask
        break;
    case WM_QUERYENDSESSION:
        // Tested before the shutdown block, so an open box of this kind lets the session end even
        // while copying is blocked.
        if (sessionEndsBox_) {
            // Ended before this returns: the box's caller goes on (and writes
            // what it must) before the session's end reaches this thread again.
            if (HWND box = OwnedBox(Handle()))
                SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        return blocksShutdown_ ? FALSE : TRUE; // a log-off in the middle of the copying waits
    case WM_DESTROY:
        if (OnDestroy)
            OnDestroy();
        return 0;
    case WM_NCDESTROY:
        // The window's last message: the link to the form is cut while Handle() is still valid,
        // then window_ gives up the handle without destroying the window again.
        SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
        window_.release();
        return 0;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
}
