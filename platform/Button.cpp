/*
 * Creates a push button whose caption is the layout's text.
 */
#include "platform/Button.h"

void TButton::CreateFrom(HWND parent, int id, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    CreateChild(parent, id, L"BUTTON", std::wstring(layout.text), BS_PUSHBUTTON, 0, layout, scale, font);
}
