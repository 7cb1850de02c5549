#pragma once
// What the tests of the unattended modes share: a bench with two forms and an
// installation record naming its host, a log beside it, and a run that must
// show nothing.
#include "system/Utf8.h"
#include "tests/e2e/Driver.h"
#include "tests/support/TestRegistry.h"

#include <gtest/gtest.h>

#include <string>

// The program's exit codes, as the scripts that run it read them.
inline constexpr DWORD kInstalled = 0, kNotInstalled = 1, kRecordUnreadable = 2, kSomeFailed = 3, kNoForms = 4,
                       kNoRunFinished = 5, kBadCommandLine = 6, kNeedsUpgrade = 7, kRetryLater = 1618;

inline bool Contains(const std::string& text, const std::wstring& part)
{
    return text.find(Utf8(part)) != std::string::npos;
}

class UnattendedBench : public ::testing::Test {
protected:
    Bench bench;
    InstallationRecord record;
    std::wstring log = bench.root / L"upgrade.log";
    void SetUp() override
    {
        record.SetAppPath(bench.hostDir);
        bench.AddForm(L"a.tqf", "new a");
        bench.AddForm(L"钢筋安装工程检验批.tqf", "new b");
    }

    // Runs the program with these arguments to its end; nothing may be shown.
    DWORD RunSilently(const std::wstring& arguments, const std::wstring& currentFolder = L"",
                      const std::wstring& desktop = L"")
    {
        RunningProgram app(bench.program, arguments, currentFolder, desktop);
        bool showedAWindow = false;
        const DWORD exitCode = app.WaitForExit(showedAWindow);
        EXPECT_FALSE(showedAWindow) << "a window or box appeared";
        return exitCode;
    }
    // In the window: "升级", "是", and the closing box once it is answered with OK.
    MessageBoxSeen UpgradeInTheWindow(RunningProgram& app)
    {
        app.WaitForMainWindow();
        app.ClickUpgrade();
        app.Answer(app.WaitForBox(), IDYES);
        const MessageBoxSeen closing = app.WaitForBox();
        app.Answer(closing, IDOK);
        app.WaitUntilIdle();
        return closing;
    }
    // Closes the window as its close box would, and waits for the program's exit code.
    static DWORD CloseWindow(const RunningProgram& app)
    {
        PostMessageW(app.Main(), WM_CLOSE, 0, 0);
        bool showedAWindow = false;
        return app.WaitForExit(showedAWindow);
    }
    std::string Log() const { return ReadTextFile(log); }
    std::wstring Quoted(const std::wstring& path) const { return L"\"" + path + L"\""; }
};
