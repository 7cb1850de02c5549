#pragma once
// The running program: start-up, the message loop and the standard error report.
#include "platform/Form.h"

#include <functional>
#include <memory>
#include <string>

class TApplication {
public:
    void Initialize();

    // Creates a form; the first one created becomes the main form.
    template <class Form>
    void CreateForm(std::unique_ptr<Form>& reference)
    {
        reference = std::make_unique<Form>();
        if (!mainForm_)
            mainForm_ = reference.get();
        reference->Load();
    }

    // Shows the main form and processes messages until it is closed.
    void Run();

    TForm* MainForm() const { return mainForm_; }
    // The running program's full path.
    std::wstring ExeName() const;
    // The caption of the standard error report.
    std::wstring Title() const;

    // Runs an event's handler. A failure it raises is shown by the standard
    // error report, and the program goes on.
    void HandleEvent(const std::function<void()>& handler) noexcept;
    void ShowException(const std::wstring& message) const noexcept;

private:
    TForm* mainForm_ = nullptr;
};

extern TApplication Application;

// The default title: the program's file name, cut at its first full stop, every
// letter after the first in lower case.
std::wstring DefaultApplicationTitle(const std::wstring& exeName);

// The report's text: a full stop is added when the message's last character
// sorts after one.
std::wstring ErrorReportText(std::wstring message);
