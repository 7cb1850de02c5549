#include "ui/Unattended.h"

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

// The run or the check, with the progress of a run that has no window to keep
// answering: a copy simply waits.
using RunWithProgress =
    std::function<UpgradeReport(const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress)>;

int RunWithoutWindow(const Switches& switches, const std::wstring& exeDir, const RunWithProgress& runWithProgress)
{
    try {
        UpgradeProgress noWindow;
        const auto run = [&](const FormList& forms, const UpgradeRequest& request) {
            return runWithProgress(forms, request, noWindow);
        };
        const auto nothingToShow = [](const std::wstring&, unsigned long) {};
        return RecordedRun(ReadFormList(exeDir), switches, run, noWindow.Pauser(), nothingToShow)
            .exitCode.value_or(kExitNoRunFinished);
    } catch (...) {
        return CurrentFailureExitCode();
    }
}

} // namespace

int RunUnattended(const Switches& switches, const std::wstring& exeDir)
{
    return RunWithoutWindow(switches, exeDir,
                            [](const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress) {
                                return RunUpgrade(forms, request, progress, AnswerUnread);
                            });
}

int RunCheck(const Switches& switches, const std::wstring& exeDir)
{
    return RunWithoutWindow(switches, exeDir,
                            [](const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress) {
                                return CheckForms(forms, request, progress);
                            });
}
