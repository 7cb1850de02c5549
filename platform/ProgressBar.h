#pragma once
// A progress bar from Min to Max.
#include "platform/Control.h"

class TProgressBar : public TControl {
public:
    void CreateFrom(HWND parent, int id, const ControlLayout& layout, const LayoutScale& scale, HFONT font) override;

    int Min() const;
    int Max() const;
    void SetMax(int max);
    int Position() const;
    void SetPosition(int position);
};
