// The program's entry point.
#include "system/Exceptions.h"
#include "system/Path.h"
#include "system/SystemLibrary.h"
#include "system/Virtualization.h"
#include "system/WindowStation.h"
#include "ui/Main.h"
#include "ui/LoggedRun.h"
#include "ui/Unattended.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/UpgradeLog.h"
#include "window/Application.h"
#include "window/FailureMessage.h"

#include <windows.h>

namespace {

int ShowUsage(const std::wstring& error)
{
    // The help also says which program and which forms these are, for an
    // administrator who sets up a detection rule.
    const std::wstring text = error.empty() ? UsageText() + L"\n\n" + AboutText(ExeDir) : UsageText(error);
    MessageBoxW(nullptr, text.c_str(), kProgramMessageTitle, MB_OK | (error.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    return error.empty() ? kExitInstalled : kExitBadCommandLine;
}

// A log that was asked for but cannot be written makes the command line bad:
// a script never runs without the log it relies on.
std::wstring LogProblem(const std::wstring& logFile)
{
    const unsigned long error = OpenLog(logFile, [](unsigned long milliseconds) { Sleep(milliseconds); });
    return error == ERROR_SUCCESS ? L"" : LogNotWrittenText(logFile, error);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Before anything loads a DLL by name: a DLL planted beside the program must
    // never stand in for a system one.
    LimitDllSearchToSystemFolder();
    // A drive with no disk in it, or a file the loader cannot find, is an error
    // the program handles, never a box of the system's that waits for someone
    // (in session 0, for nobody).
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    EnforceRedirectionTrust();
    ExeDir = ExtractFileDir(Application.ExeName());
    ParsedSwitches parsed = ReadCommandLine(GetCommandLineW());
    Switches& switches = parsed.switches;
    // Shown where nobody can see it, a window or box would wait for ever.
    if (!SomeoneCanSeeWindows())
        switches.silent = switches.nobodyCanSee = true;
    const bool showsNothing = switches.silent || switches.check;
    // Before anything is opened, the log first: nobody benefits from a per-user
    // copy of the host's folder or the log here, and an administrator needs to
    // know when a write is not allowed.
    if (showsNothing)
        TurnOffVirtualization();
    if (parsed.error.empty() && switches.help)
        return showsNothing ? kExitInstalled : ShowUsage(L"");
    if (parsed.error.empty() && switches.logFile)
        parsed.error = LogProblem(*switches.logFile);
    if (!parsed.error.empty()) {
        LogRefusedCommandLine(GetCommandLineW(), parsed.error);
        return showsNothing ? kExitBadCommandLine : ShowUsage(parsed.error);
    }
    if (switches.undo)
        return RunUndo(switches, ExeDir);
    if (switches.check || switches.silent)
        return RunUnattended(switches, ExeDir);

    Application.Initialize();
    try {
        Application.CreateForm(MainForm, switches);
    } catch (...) {
        Application.ShowException(CurrentFailureMessage());
        return kExitNoRunFinished;
    }
    Application.Run();
    return MainForm->ExitCode();
}
