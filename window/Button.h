#pragma once
// A push button.
#include "window/Control.h"

class TButton : public TControl {
public:
    void CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font) override;
    // Shows the UAC shield on the button (Vista and later): pressing it asks for
    // an administrator's rights.
    void SetElevationRequired(bool required) const;
};
