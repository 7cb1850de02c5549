/*
 * Measures text on a window's device context, held from construction to destruction.
 */
#include "window/Canvas.h"

TCanvas::TCanvas(HWND window) : window_(window), dc_(GetDC(window)) {}

TCanvas::~TCanvas()
{
    if (originalFont_)
        SelectObject(dc_, originalFont_);
    ReleaseDC(window_, dc_);
}

void TCanvas::SetFont(HFONT font)
{
    HGDIOBJ previous = SelectObject(dc_, font);
    // Only the first font replaced is the original; later calls would save one of ours.
    if (!originalFont_)
        originalFont_ = previous;
}

int TCanvas::TextWidth(const std::wstring& text) const
{
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}
