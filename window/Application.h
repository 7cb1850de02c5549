#pragma once
// The running program: start-up, the message loop and the standard error report.
#include "window/Form.h"

#include <memory>
#include <string>

class TApplication {
public:
    // The start-up's first step, before any form is created. Nothing needs
    // preparing today: each control readies its own system class when made.
    void Initialize() {}

    // Creates a form; the first one created becomes the main form, whose closing
    // ends the message loop. Failures of the form's handlers go to the standard
    // error report.
    template <class Form, class... Arguments>
    void CreateForm(std::unique_ptr<Form>& reference, Arguments&&... arguments)
    {
        reference = std::make_unique<Form>(std::forward<Arguments>(arguments)...);
        Adopt(*reference);
        reference->Load();
    }

    // Shows the main form and processes messages until it is closed.
    void Run();

    // The running program's full path.
    std::wstring ExeName() const;
    // The caption of the standard error report.
    std::wstring Title() const;

    // The standard error report: the message, with the full-stop rule, under the
    // application's title with the error icon.
    void ShowException(const std::wstring& message) const noexcept;

private:
    void Adopt(TForm& form);

    TForm* mainForm_ = nullptr;
};

extern TApplication Application;

// The default title: the program's file name, cut at its first full stop, every
// letter after the first in lower case.
std::wstring DefaultApplicationTitle(const std::wstring& exeName);

// The report's text: a full stop is added when the message's last character
// sorts after one.
std::wstring ErrorReportText(std::wstring message);
