#pragma once
// A multi-line text box.
#include "platform/Control.h"

class TMemo : public TControl {
public:
    void CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font) override;
};
