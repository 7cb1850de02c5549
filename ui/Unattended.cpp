#include "ui/Unattended.h"

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Path.h"
#include "ui/Main.h"
#include "ui/RecordedRun.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/FormList.h"

#include <windows.h>

int RunUnattended(const Switches& switches)
{
    try {
        ExeDir = ExtractFileDir(Application.ExeName());
        FormList forms{SourceFolder(ExeDir), {}};
        try {
            forms = ReadFormList(ExeDir);
        } catch (const EInOutError&) {
            // No source folder: the run says there are no forms.
        }
        UpgradeProgress noWindow;
        const auto answerYes = [](const std::wstring&, unsigned flags) { return (flags & MB_YESNO) ? IDYES : IDOK; };
        return RecordedRun(forms, switches, noWindow, answerYes).value_or(kExitNoRunFinished);
    } catch (...) {
        return CurrentFailureExitCode();
    }
}
