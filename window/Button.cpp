#include "window/Button.h"

void TButton::CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    CreateChild(parent, L"BUTTON", std::wstring(layout.text), BS_PUSHBUTTON, 0, layout, scale, font);
}

void TButton::SetElevationRequired(bool required) const
{
    // BCM_SETSHIELD (BCM_FIRST + 12), named here since the headers for XP do not
    // declare it; XP's buttons ignore it.
    constexpr UINT kSetShield = 0x1600 + 0x000C;
    Send(kSetShield, 0, required ? TRUE : FALSE);
}
