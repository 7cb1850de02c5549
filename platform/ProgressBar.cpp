#include "platform/ProgressBar.h"

#include <commctrl.h>

void TProgressBar::CreateFrom(HWND parent, int id, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    CreateChild(parent, id, PROGRESS_CLASSW, L"", layout.smooth ? PBS_SMOOTH : 0, 0, layout, scale, font);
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
