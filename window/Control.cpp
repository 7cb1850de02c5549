#include "window/Control.h"

#include "system/Exceptions.h"
#include "system/Text.h"

HFONT TControl::Font() const
{
    return reinterpret_cast<HFONT>(Send(WM_GETFONT));
}

void TControl::SetEnabled(bool enabled) const
{
    EnableWindow(handle_, enabled);
}

void TControl::Update() const
{
    UpdateWindow(handle_);
}

void TControl::CreateChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style,
                           DWORD exStyle, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    if (layout.tabStop)
        style |= WS_TABSTOP;
    handle_ = CreateWindowExW(exStyle, windowClass, text.c_str(), style | WS_CHILD | WS_VISIBLE, scale(layout.left),
                              scale(layout.top), scale(layout.width), scale(layout.height), parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), GetModuleHandleW(nullptr),
                              nullptr);
    if (!handle_)
        throw Exception(Concat({L"无法创建控件 ", DecimalText(layout.id), L" (", SystemErrorText(GetLastError()), L")"}));
    color_ = layout.color;
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

LRESULT TControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageW(handle_, message, wParam, lParam);
}
