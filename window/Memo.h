#pragma once
// A multi-line text box.
#include "window/Control.h"

class TMemo : public TControl {
public:
    void CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font) override;
};
