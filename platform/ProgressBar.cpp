/*
 * Draws a progress bar in its own window class and gives TProgressBar access to it by messages.
 * The state sits in the window's extra bytes, reached through Get and Put, so BarProc needs no C++
 * object behind the window. SetRange and SetPosition keep the position within the limits, and
 * Paint draws from what is stored. CreateFrom must register the class before it creates the
 * window.
 */
#include "platform/ProgressBar.h"

#include "platform/Exceptions.h"

#include <algorithm>

#include <commctrl.h> // the PBM_ messages, which this bar answers like the common control

// The bar is a window class of our own rather than the common control: loading
// comctl32 costs more start-up time than everything else the window does. It
// answers the common control's messages for range, position and step, so any
// tool reads it the same way.
namespace {

constexpr wchar_t kClassName[] = L"TProgressBar";
// Each slot is one LONG in the window's extra bytes; kSlots must stay last, as it sizes
// cbWndExtra.
enum Slot { kMin, kMax, kPosition, kStep, kSlots };

LONG Get(HWND bar, Slot slot)
{
    return GetWindowLongW(bar, slot * static_cast<int>(sizeof(LONG)));
}

void Put(HWND bar, Slot slot, LONG value)
{
    SetWindowLongW(bar, slot * static_cast<int>(sizeof(LONG)), value);
}

// If max lies below min, min wins.
LONG Clamped(HWND bar, LONG position)
{
    return std::max(Get(bar, kMin), std::min(Get(bar, kMax), position));
}

LRESULT SetPosition(HWND bar, LONG position)
{
    const LONG previous = Get(bar, kPosition);
    Put(bar, kPosition, Clamped(bar, position));
    if (Get(bar, kPosition) != previous)
        InvalidateRect(bar, nullptr, FALSE);
    return previous;
}

LRESULT SetRange(HWND bar, LONG min, LONG max)
{
    // MAKELONG keeps only the low 16 bits of each limit; PBM_GETRANGE gives them in full.
    const LRESULT previous = MAKELONG(Get(bar, kMin), Get(bar, kMax));
    Put(bar, kMin, min);
    Put(bar, kMax, max);
    // The new limits must be stored first, since Clamped reads them: position 80 becomes 50 when
    // the range shrinks to 0..50.
    Put(bar, kPosition, Clamped(bar, Get(bar, kPosition)));
    InvalidateRect(bar, nullptr, FALSE);
    return previous;
}

void Paint(HWND bar)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(bar, &paint);
    RECT area{};
    GetClientRect(bar, &area);
    DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&area, -1, -1);

    const LONG range = Get(bar, kMax) - Get(bar, kMin);
    // At position 25 of 0..100, 50 pixels of a 200 pixel wide area are filled. MulDiv multiplies
    // in 64 bits, so the product does not overflow; an empty range fills nothing.
    const int filledWidth =
        range > 0 ? MulDiv(area.right - area.left, Get(bar, kPosition) - Get(bar, kMin), range) : 0;
    RECT filled{area.left, area.top, area.left + filledWidth, area.bottom};
    if (GetWindowLongW(bar, GWL_STYLE) & PBS_SMOOTH) {
        FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else {
        // Blocks two thirds as wide as the bar is high, two pixels apart.
        const int block = std::max(1, static_cast<int>(area.bottom - area.top) * 2 / 3);
        // A block that starts inside the filled part is drawn whole, cut only at the area's right
        // edge: with 10 pixel blocks and 25 pixels filled, blocks start at 0, 12 and 24, and the
        // last ends at 34.
        for (int left = area.left; left < filled.right; left += block + 2) {
            RECT piece{left, area.top, std::min(left + block, static_cast<int>(area.right)), area.bottom};
            FillRect(dc, &piece, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
    }
    EndPaint(bar, &paint);
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SetRange(bar, 0, 100);
        Put(bar, kStep, 10);
        return 0;
    case WM_PAINT:
        Paint(bar);
        return 0;
    case WM_ERASEBKGND:
        // Paint covers the whole client area, so erasing first would only cause flicker.
        return 1;
    case PBM_SETRANGE32:
        return SetRange(bar, static_cast<LONG>(wParam), static_cast<LONG>(lParam));
    case PBM_GETRANGE:
        if (lParam) {
            auto* range = reinterpret_cast<PBRANGE*>(lParam);
            range->iLow = Get(bar, kMin);
            range->iHigh = Get(bar, kMax);
        }
        return wParam ? Get(bar, kMin) : Get(bar, kMax);
    case PBM_SETPOS:
        return SetPosition(bar, static_cast<LONG>(wParam));
    case PBM_GETPOS:
        return Get(bar, kPosition);
    case PBM_SETSTEP: {
        const LONG previous = Get(bar, kStep);
        Put(bar, kStep, static_cast<LONG>(wParam));
        return previous;
    }
    }
    return DefWindowProcW(bar, message, wParam, lParam);
}

void RegisterBarClass()
{
    WNDCLASSW barClass{};
    // A second bar finds the class already there; registering it again would fail.
    if (GetClassInfoW(GetModuleHandleW(nullptr), kClassName, &barClass))
        return;
    barClass.lpfnWndProc = BarProc;
    barClass.cbWndExtra = kSlots * sizeof(LONG);
    barClass.hInstance = GetModuleHandleW(nullptr);
    barClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    barClass.lpszClassName = kClassName;
    if (!RegisterClassW(&barClass))
        throw Exception(L"无法注册进度条窗口类 (" + SystemErrorText(GetLastError()) + L")");
}

} // namespace

void TProgressBar::CreateFrom(HWND parent, int id, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    RegisterBarClass();
    CreateChild(parent, id, kClassName, L"", layout.smooth ? PBS_SMOOTH : 0, 0, layout, scale, font);
    // Range before position: under the 0..100 set at WM_CREATE, a position of 150 would be cut to
    // 100 even with a layout maximum of 200.
    Send(PBM_SETRANGE32, static_cast<WPARAM>(layout.min), static_cast<LPARAM>(layout.max));
    Send(PBM_SETSTEP, static_cast<WPARAM>(layout.step));
    Send(PBM_SETPOS, static_cast<WPARAM>(layout.position));
}

int TProgressBar::Min() const
{
    return static_cast<int>(Send(PBM_GETRANGE, TRUE));
}

int TProgressBar::Max() const
{
    return static_cast<int>(Send(PBM_GETRANGE, FALSE));
}

void TProgressBar::SetMax(int max)
{
    // Lowering the maximum below the position pulls the position down with it.
    Send(PBM_SETRANGE32, static_cast<WPARAM>(Min()), static_cast<LPARAM>(max));
}

int TProgressBar::Position() const
{
    return static_cast<int>(Send(PBM_GETPOS));
}

void TProgressBar::SetPosition(int position)
{
    Send(PBM_SETPOS, static_cast<WPARAM>(position));
}
