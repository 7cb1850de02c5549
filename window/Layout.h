#pragma once
// The schema of a window layout: the window's properties and each control's,
// as data. A form is built from one of these tables.
#include <windows.h>

#include <span>
#include <string_view>

struct ControlLayout {
    int id = 0; // the control's id, by which the form binds it to its field
    int left = 0, top = 0, width = 0, height = 0;
    bool tabStop = true; // tab order is the order of the table
    std::wstring_view text = {}; // a caption, or a memo's lines joined by "\r\n"
    // What a screen reader calls a control that shows no caption of its own: an
    // unseen label just before it, where accessibility clients look for such a
    // name. A list and a bar, which show no text, carry it as their window text
    // too; a memo's window text stays its content.
    std::wstring_view accessibleName = {};
    // File list
    std::wstring_view mask = {};
    int itemHeight = 0;
    bool sorted = false;
    // Progress bar
    int min = 0, max = 100, step = 1, position = 0;
    bool smooth = false;
    // Memo
    bool readOnly = false;
    bool border = true;
    bool wordWrap = true; // false: the text's own line breaks are the only ones
    int color = COLOR_WINDOW; // a system colour index
};

struct FontLayout {
    std::wstring_view name = {};
    int height = 0; // negative: character height in pixels
    BYTE charset = DEFAULT_CHARSET;
};

struct FormLayout {
    std::wstring_view className = {};
    std::wstring_view caption = {};
    int clientWidth = 0, clientHeight = 0;
    int color = COLOR_BTNFACE;
    FontLayout font = {};
    std::span<const ControlLayout> controls = {}; // in tab order
};

// Positions and sizes in a layout are pixels at 96 dots per inch; a window is
// scaled to the resolution of the monitor it is on when it is built, and again
// whenever it moves to a monitor of another resolution.
struct LayoutScale {
    int dpi = 96;
    int operator()(int designPixels) const { return MulDiv(designPixels, dpi, 96); }
};
