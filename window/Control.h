#pragma once
// A control placed on a form: a child window built from its layout entry.
#include "window/Layout.h"

#include <functional>
#include <string>

class TControl {
public:
    TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl() = default;

    // Creates the control's window on the parent, with the layout entry's id, and
    // places it. The parent owns the window and destroys it with itself.
    virtual void CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font) = 0;
    // Puts the control where the layout entry says at this scale, in this font:
    // when it is made, and again whenever its window changes resolution.
    virtual void Place(const ControlLayout& layout, const LayoutScale& scale, HFONT font) const;

    HWND Handle() const { return handle_; }
    HFONT Font() const;
    // The system colour index the control's background is painted in.
    int Color() const { return color_; }
    void SetEnabled(bool enabled) const;
    // Paints what has changed now, without taking any input.

    std::function<void()> OnClick;

protected:
    void CreateChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
                     const ControlLayout& layout, const LayoutScale& scale, HFONT font);
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

private:
    HWND handle_ = nullptr;
    int color_ = COLOR_WINDOW;
};
