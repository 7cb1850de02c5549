#pragma once
// A top-level window built from a layout table. The layout's controls and
// handlers are bound by name to the fields and methods of the derived form.
#include "platform/Handles.h"
#include "platform/Layout.h"

#include <functional>
#include <string_view>
#include <vector>

class TControl;

class TForm {
public:
    explicit TForm(const FormLayout& layout) : layout_(layout) {}
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    virtual ~TForm();

    // Builds the window, hidden, and its controls, then calls the OnCreate handler.
    void Load();
    // Shows the window centred on the desktop, focus on the first tab stop.
    void Show();
    HWND Handle() const { return window_.get(); }

protected:
    // The field a layout entry names, or nullptr.
    virtual TControl* ComponentField(std::wstring_view name) = 0;
    // The handler a layout entry names, or an empty function.
    virtual std::function<void()> EventHandler(std::wstring_view name) = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateWindowFromLayout(const LayoutScale& scale);
    void CreateControls(const LayoutScale& scale);
    TControl* ControlOf(HWND child) const;

    const FormLayout& layout_;
    UniqueGdiObject font_;
    UniqueWindow window_;
    std::vector<TControl*> controls_;
};
