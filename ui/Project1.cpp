// The program's entry point.
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/Exceptions.h"
#include "ui/Main.h"
#include "ui/Unattended.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/UpgradeLog.h"
#include "upgrade/UpgradeRun.h"

namespace {

int ShowUsage(const std::wstring& error)
{
    MessageBoxW(nullptr, UsageText(error).c_str(), kProgramMessageTitle,
                MB_OK | (error.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    return error.empty() ? kExitInstalled : kExitBadCommandLine;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    ParsedSwitches parsed = ParseSwitches(CommandLineArguments(GetCommandLineW()));
    const Switches& switches = parsed.switches;
    if (parsed.error.empty() && switches.logFile && !CanAppendToLog(*switches.logFile))
        parsed.error = L"无法写入日志文件 \"" + *switches.logFile + L"\"";
    if (!parsed.error.empty() || switches.help)
        return switches.silent ? (parsed.error.empty() ? kExitInstalled : kExitBadCommandLine) : ShowUsage(parsed.error);
    if (switches.silent)
        return RunUnattended(switches);

    ProgramSwitches = switches;
    Application.Initialize();
    try {
        Application.CreateForm(MainForm);
    } catch (...) {
        Application.ShowException(CurrentFailureMessage());
        return kExitNoRunFinished;
    }
    Application.Run();
    return ProgramExitCode;
}
