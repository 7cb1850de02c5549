#pragma once
// A top-level window built from a layout table: a "form" in the class
// library's sense, which names its windows so (TForm), never one of the form
// files the program installs. The derived form binds its
// control fields to the layout's entries by id and sets its handlers itself, so
// the compiler checks every binding.
#include "system/Handles.h"
#include "window/Layout.h"

#include <functional>
#include <string>
#include <vector>

class TControl;

class TForm {
public:
    explicit TForm(const FormLayout& layout) : layout_(layout) {}
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    virtual ~TForm();

    // Builds the window, hidden, and its bound controls at the resolution of the
    // monitor it is made on, then runs OnCreate.
    void Load();
    // Shows the window centred on the desktop, focus on the first tab stop.
    void Show();
    HWND Handle() const { return window_.get(); }

    // Runs a handler. A failure it raises goes to OnFailure, and the form goes on.
    // While one handler runs, a click that would start another is ignored.
    void HandleEvent(const std::function<void()>& handler) noexcept;

    // While busy the controls that take input (the tab stops) are disabled, the
    // window cannot be closed and a log-off or shutdown is refused, with the
    // reason given (shown by Windows Vista and later); messages are still
    // handled, so the window keeps painting and answering.
    void SetBusy(bool busy, const std::wstring& reason = L"");
    bool Busy() const { return busy_; }
    // Still busy, but a log-off or shutdown is let through again: what had to
    // be finished is finished, and only a box waits for its answer.
    void AllowShutdown();
    // Shows a message box owned by the form that the end of the session answers
    // with IDCANCEL (the box goes, as if "取消" was clicked), so that a log-off
    // or shutdown is never held up by it and what follows the box still runs
    // before the session ends. Returns the box's answer.
    int MessageBoxEndedBySession(const std::wstring& text, const std::wstring& caption, unsigned flags);
    // Handles the messages waiting for the form's thread, for a long task run on it.
    void ProcessMessages() const;
    // Waits the given time, handling messages meanwhile.
    void ProcessMessagesFor(unsigned long milliseconds) const;
    // Keeps answering until the object (a process) is signalled.
    void ProcessMessagesUntil(HANDLE object) const;

    // Set by the derived form: runs once the window and its controls exist.
    std::function<void()> OnCreate;
    // Set by the derived form: runs once the window has been laid out again for
    // a monitor of another resolution (what depends on the font's size is
    // measured again here), even in the middle of another handler.
    std::function<void()> OnAfterMonitorDpiChanged;
    // Set by whoever owns the form: shows a failure that a handler raised.
    std::function<void(const std::wstring& message)> OnFailure;
    // Set by whoever owns the form: the window has been destroyed.
    std::function<void()> OnDestroy;

protected:
    // Binds a field to the layout entry with this id; the entry's control is
    // created into the field when the form loads.
    void Bind(TControl& field, int id);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateWindowFromLayout();
    void CreateControls(const LayoutScale& scale);
    // The window's size for the layout's client area at this scale.
    void SizeWindow(const LayoutScale& scale) const;
    // Makes the font again and places every control anew, as they were made:
    // for a monitor of another resolution, in the rectangle Windows gives.
    void LayOutAgain(const LayoutScale& scale, const RECT& frame);
    // Runs a handler; a failure it raises goes to OnFailure.
    void Run(const std::function<void()>& handler) noexcept;
    TControl* BoundField(int id) const;
    TControl* ControlOf(HWND child) const;
    // The focus stays with the window's activation, as in a dialog: the control
    // that had it when the window lost it (to a box, another window) gets it back.
    void KeepFocus();
    void RestoreFocus();

    const FormLayout& layout_;
    UniqueGdiObject font_;
    UniqueWindow window_;
    std::vector<std::pair<int, TControl*>> fields_;
    bool inEvent_ = false;
    bool busy_ = false;
    bool blocksShutdown_ = false;
    bool sessionEndsBox_ = false; // a box MessageBoxEndedBySession shows is up
    HWND savedFocus_ = nullptr;
};
