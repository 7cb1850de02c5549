#pragma once
// Drawing surface of a window, for measuring text in a chosen font.
#include <windows.h>

#include <string>

class TCanvas {
public:
    explicit TCanvas(HWND window);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    void SetFont(HFONT font);
    // Width in pixels of the text in the current font.
    int TextWidth(const std::wstring& text) const;

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ originalFont_ = nullptr;
};
