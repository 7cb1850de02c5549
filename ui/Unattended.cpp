#include "ui/Unattended.h"

#include "platform/Virtualization.h"
#include "ui/RecordedRun.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/FormCheck.h"

#include <windows.h>

namespace {

// Nobody reads a box here: the confirmation is answered Yes, any other box OK.
int AnswerUnread(const std::wstring&, unsigned flags)
{
    return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

// No window to keep answering: a copy simply waits.
struct NoWindow : UpgradeProgress {};

int RunWithoutWindow(const Switches& switches, const std::wstring& exeDir, const Run& run)
{
    try {
        // Nobody benefits from a per-user copy of the host's folder here, and an
        // administrator needs to know when a write is not allowed.
        TurnOffVirtualization();
        NoWindow noWindow;
        const auto nothingToShow = [](const std::wstring&, unsigned long) {};
        return RecordedRun(ReadFormList(exeDir), switches, run, noWindow.Pauser(), nothingToShow)
            .value_or(kExitNoRunFinished);
    } catch (...) {
        return CurrentFailureExitCode();
    }
}

} // namespace

int RunUnattended(const Switches& switches, const std::wstring& exeDir)
{
    return RunWithoutWindow(switches, exeDir, [](const FormList& forms, const UpgradeRequest& request) {
        NoWindow noWindow;
        return RunUpgrade(forms, request, noWindow, AnswerUnread);
    });
}

int RunCheck(const Switches& switches, const std::wstring& exeDir)
{
    return RunWithoutWindow(switches, exeDir, [](const FormList& forms, const UpgradeRequest& request) {
        NoWindow noWindow;
        return CheckForms(forms, request, noWindow);
    });
}
