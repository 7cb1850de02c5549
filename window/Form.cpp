#include "window/Form.h"

#include "system/Exceptions.h"
#include "system/Text.h"
#include "window/Control.h"
#include "window/MessageLoop.h"
#include "window/ShutdownBlock.h"

#include <string_view>

namespace {

struct BoxSearch {
    HWND owner, box;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<BoxSearch*>(parameter);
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
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedBox, reinterpret_cast<LPARAM>(&search));
    return search.box;
}

constexpr DWORD kDialogStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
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
        throw Exception(Concat({L"无法注册窗口类 ", className, L" (", SystemErrorText(GetLastError()), L")"}));
}

} // namespace

TForm::~TForm()
{
    window_.reset();
}

void TForm::Load()
{
    const LayoutScale scale{ScreenDpi()};
    CreateWindowFromLayout(scale);
    CreateControls(scale);
    if (OnCreate)
        HandleEvent(OnCreate);
}

void TForm::Bind(TControl& field, int id)
{
    fields_.emplace_back(id, &field);
}

TControl* TForm::BoundField(int id) const
{
    for (const auto& [boundId, field] : fields_)
        if (boundId == id)
            return field;
    return nullptr;
}

void TForm::CreateWindowFromLayout(const LayoutScale& scale)
{
    LOGFONTW font{};
    font.lfHeight = scale(layout_.font.height);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = layout_.font.charset;
    layout_.font.name.copy(font.lfFaceName, LF_FACESIZE - 1);
    font_.reset(CreateFontIndirectW(&font));

    const std::wstring className(layout_.className);
    RegisterFormClass(className, layout_.color, &TForm::WindowProc);
    RECT frame{0, 0, scale(layout_.clientWidth), scale(layout_.clientHeight)};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    HWND window = CreateWindowExW(kDialogExStyle, className.c_str(), std::wstring(layout_.caption).c_str(),
                                  kDialogStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        throw Exception(L"无法创建窗口 (" + SystemErrorText(GetLastError()) + L")");
    window_.reset(window);
}

void TForm::CreateControls(const LayoutScale& scale)
{
    for (const ControlLayout& entry : layout_.controls) {
        TControl* field = BoundField(entry.id);
        if (!field)
            throw Exception(L"窗体没有绑定控件 " + DecimalText(entry.id));
        field->CreateFrom(Handle(), entry, scale, static_cast<HFONT>(font_.get()));
    }
}

void TForm::HandleEvent(const std::function<void()>& handler) noexcept
{
    if (inEvent_)
        return;
    inEvent_ = true;
    try {
        handler();
    } catch (...) {
        const std::wstring message = CurrentFailureMessage();
        if (OnFailure)
            OnFailure(message);
    }
    inEvent_ = false;
}

void TForm::SetBusy(bool busy, const std::wstring& reason)
{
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
        AllowShutdown();
    }
    // The controls that take input; the others keep their look.
    for (const auto& [id, field] : fields_)
        if (GetWindowLongW(field->Handle(), GWL_STYLE) & WS_TABSTOP)
            field->SetEnabled(!busy);
    EnableMenuItem(GetSystemMenu(Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND | (busy ? MF_GRAYED : MF_ENABLED));
    if (!busy && GetActiveWindow() == Handle())
        RestoreFocus();
}

int TForm::MessageBoxEndedBySession(const std::wstring& text, const std::wstring& caption, unsigned flags)
{
    sessionEndsBox_ = true;
    const int answer = MessageBoxW(Handle(), text.c_str(), caption.c_str(), flags);
    sessionEndsBox_ = false;
    return answer;
}

void TForm::AllowShutdown()
{
    if (!blocksShutdown_)
        return;
    blocksShutdown_ = false;
    UnblockShutdown(Handle());
}

void TForm::KeepFocus()
{
    HWND focus = GetFocus();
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

void TForm::ProcessMessages() const
{
    ::ProcessMessages(Handle());
}

void TForm::ProcessMessagesFor(unsigned long milliseconds) const
{
    ::ProcessMessagesFor(Handle(), milliseconds);
}

void TForm::Show()
{
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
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
            SetBkColor(dc, GetSysColor(control->Color()));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(control->Color()));
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            KeepFocus();
            break;
        }
        if (!HIWORD(wParam)) { // not minimised
            RestoreFocus();
            return 0;
        }
        break;
    case WM_CLOSE:
        if (busy_)
            return 0; // the close box is greyed, but Alt+F4 and others still ask
        break;
    case WM_QUERYENDSESSION:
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
        SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
        window_.release();
        return 0;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
}
