#pragma once
// The system's progress bar, from Min to Max.
#include "window/Control.h"

class TProgressBar : public TControl {
public:
    void CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font) override;

    int Min() const;
    void SetMax(int max) const;
    void SetPosition(int position) const;
};
