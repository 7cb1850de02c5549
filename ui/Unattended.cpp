#include "ui/Unattended.h"

#include "ui/LoggedRun.h"
#include "upgrade/ExitCodes.h"
#include "system/Exceptions.h"
#include "upgrade/Outcomes.h"
#include "upgrade/UpgradeMessages.h"
#include "window/FailureMessage.h"
#include "window/SessionWatch.h"

#include <windows.h>

#include <optional>

namespace {

// Nobody reads a box here: the confirmation is answered Yes, any other box OK.
int AnswerUnread(const std::wstring&, unsigned flags)
{
    return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

// The progress of a run that has no window to keep answering: a pause simply
// waits, but hears the system end the session (a wait for held forms then
// ends, and the run is logged). The watch is made at the first pause only.
class NoWindow : public UpgradeProgress {
public:
    void Pause(unsigned long milliseconds) override
    {
        if (!watch_)
            watch_.emplace();
        watch_->Wait(milliseconds);
    }
    bool SessionEnding() const override { return watch_ && watch_->SessionEnding(); }

private:
    std::optional<SessionWatch> watch_;
};

// Runs it and logs it; the report, and the exit code it stands for.
LoggedOutcome LoggedWithoutWindow(RunKind kind, const FormList& forms, const Switches& switches)
{
    NoWindow noWindow;
    const auto nothingToShow = [](const std::wstring&, unsigned long) {};
    return LoggedRun(kind, forms, switches, noWindow, AnswerUnread, nothingToShow);
}

int RunWithoutWindow(RunKind kind, const Switches& switches, const std::wstring& exeDir)
{
    try {
        return LoggedWithoutWindow(kind, ReadFormList(exeDir), switches).view.exitCode.value_or(kExitNoRunFinished);
    } catch (...) {
        return CurrentFailureExitCode();
    }
}

} // namespace

int RunUnattended(const Switches& switches, const std::wstring& exeDir)
{
    return RunWithoutWindow(switches.check ? RunKind::Check : RunKind::Upgrade, switches, exeDir);
}

int RunUndo(const Switches& switches, const std::wstring& exeDir)
{
    // It works from the journal; the forms beside it say which package it is.
    if (switches.silent)
        return RunWithoutWindow(RunKind::Undo, switches, exeDir);
    // A person asked for it: asked first, then told, and no main window.
    if (MessageBoxW(nullptr, UndoQuestionText().c_str(), kProgramMessageTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return kExitNoRunFinished;
    try {
        const FormList package = ReadFormList(exeDir);
        const LoggedOutcome outcome = LoggedWithoutWindow(RunKind::Undo, package, switches);
        MessageBoxW(nullptr, outcome.view.boxText.c_str(), kProgramMessageTitle, MB_OK | outcome.view.boxIcon);
        return outcome.view.exitCode.value_or(kExitNoRunFinished);
    } catch (...) {
        MessageBoxW(nullptr, CurrentFailureMessage().c_str(), kProgramMessageTitle, MB_OK | MB_ICONERROR);
        return CurrentFailureExitCode();
    }
}
