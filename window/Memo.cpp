/*
 * Translates a memo's layout entry into edit control styles and creates the child window.
 */
#include "window/Memo.h"

void TMemo::CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL;
    // A multi-line edit wraps words unless it scrolls sideways.
    if (!layout.wordWrap)
        style |= ES_AUTOHSCROLL;
    if (layout.readOnly)
        style |= ES_READONLY;
    if (layout.border)
        style |= WS_BORDER;
    CreateChild(parent, L"EDIT", std::wstring(layout.text), style, 0, layout, scale, font);
}
