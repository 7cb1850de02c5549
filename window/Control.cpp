#include "window/Control.h"

#include "system/ErrorText.h"
#include "system/Exceptions.h"
#include "system/Text.h"

namespace {

[[noreturn]] void ThrowNotCreated(const ControlLayout& layout, const wchar_t* what)
{
    throw Exception(Concat({L"无法创建控件 ", DecimalText(layout.id), what, L" (", ErrorText(GetLastError()), L")"}));
}

} // namespace

HFONT TControl::Font() const
{
    return reinterpret_cast<HFONT>(Send(WM_GETFONT));
}

void TControl::SetEnabled(bool enabled) const
{
    EnableWindow(handle_, enabled);
}

void TControl::Place(const ControlLayout& layout, const LayoutScale& scale, HFONT font) const
{
    // The window order stays as it is, which keeps the Tab order and each hidden label just before
    // its control.
    SetWindowPos(handle_, nullptr, scale(layout.left), scale(layout.top), scale(layout.width), scale(layout.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The control only borrows the font; the caller must keep it alive while it is in use.
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TControl::CreateChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style,
                           DWORD exStyle, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    // A label that is never shown, just before the control in the window order:
    // where Windows' accessibility looks for the name of a control without one.
    if (!layout.accessibleName.empty() &&
        !CreateWindowExW(0, L"STATIC", std::wstring(layout.accessibleName).c_str(), WS_CHILD | SS_NOPREFIX, 0, 0, 0,
                         0, parent, nullptr, GetModuleHandleW(nullptr), nullptr))
        ThrowNotCreated(layout, L" 的标签");
    if (layout.tabStop)
        style |= WS_TABSTOP;
    handle_ = CreateWindowExW(exStyle, windowClass, text.c_str(), style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), GetModuleHandleW(nullptr),
                              nullptr);
    if (!handle_)
        ThrowNotCreated(layout, L"");
    color_ = layout.color;
    // Virtual, so a derived control's own placing also runs at creation; it needs handle_ set.
    Place(layout, scale, font);
}

LRESULT TControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageW(handle_, message, wParam, lParam);
}
