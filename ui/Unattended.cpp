#include "ui/Unattended.h"

#include "ui/RecordedRun.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/FormCheck.h"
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

// The run or the check, with the progress of a run that has no window.
using RunWithProgress =
    std::function<UpgradeReport(const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress)>;

int RunWithoutWindow(const Switches& switches, const std::wstring& exeDir, const RunWithProgress& runWithProgress)
{
    try {
        NoWindow noWindow;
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
