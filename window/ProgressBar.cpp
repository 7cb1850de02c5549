#include "window/ProgressBar.h"

#include "system/Exceptions.h"
#include "system/SystemLibrary.h"

#include <commctrl.h>

void TProgressBar::CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    // The common controls of the manifest's assembly: version 6, drawn in the
    // theme, from the system's side-by-side store on every Windows from XP. They
    // stay loaded while their controls live: to the program's end.
    static const UniqueModule commonControls = LoadAssemblyLibrary(L"comctl32.dll");
    BOOL(WINAPI * initCommonControls)(const INITCOMMONCONTROLSEX*) = nullptr;
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
    if (!FindFunction(commonControls.get(), "InitCommonControlsEx", initCommonControls) ||
        !initCommonControls(&classes))
        throw Exception(L"无法加载系统的进度条控件");
    CreateChild(parent, PROGRESS_CLASSW, std::wstring(layout.accessibleName), layout.smooth ? PBS_SMOOTH : 0, 0, layout,
                scale, font);
    Send(PBM_SETRANGE32, static_cast<WPARAM>(layout.min), layout.max);
    Send(PBM_SETSTEP, static_cast<WPARAM>(layout.step));
    Send(PBM_SETPOS, static_cast<WPARAM>(layout.position));
}

int TProgressBar::Min() const
{
    return static_cast<int>(Send(PBM_GETRANGE, TRUE));
}

void TProgressBar::SetMax(int max) const
{
    Send(PBM_SETRANGE32, static_cast<WPARAM>(Min()), max);
}

void TProgressBar::SetPosition(int position) const
{
    Send(PBM_SETPOS, static_cast<WPARAM>(position));
}
