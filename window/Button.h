/*
 * Adds only creation; placing, enabling and clicks come from TControl.
 */
#pragma once
// A push button.
#include "window/Control.h"

class TButton : public TControl {
public:
    void CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font) override;
};
