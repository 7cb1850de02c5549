/*
 * Makes a standard push button, with the layout's text as caption.
 */
#include "window/Button.h"

void TButton::CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    CreateChild(parent, L"BUTTON", std::wstring(layout.text), BS_PUSHBUTTON, 0, layout, scale, font);
}
