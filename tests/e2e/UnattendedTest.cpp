// Unattended upgrades of the real program: switches, exit codes and the log,
// with no window and no box ever shown.
#include "platform/Handles.h"
#include "platform/Utf8.h"
#include "tests/e2e/Driver.h"
#include "tests/support/TestRegistry.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kInstalled = 0, kNotInstalled = 1, kRecordUnreadable = 2, kSomeFailed = 3, kNoForms = 4,
                kBadCommandLine = 6;

bool Contains(const std::string& text, const std::wstring& part)
{
    return text.find(Utf8(part)) != std::string::npos;
}

class Unattended : public ::testing::Test {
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
    DWORD RunSilently(const std::wstring& arguments)
    {
        RunningProgram app(bench.program, arguments);
        bool showedAWindow = false;
        const DWORD exitCode = app.WaitForExit(showedAWindow);
        EXPECT_FALSE(showedAWindow) << "a window or box appeared";
        return exitCode;
    }
    std::string Log() const { return ReadTextFile(log); }
};

} // namespace

TEST_F(Unattended, InstallsEveryFormAndLogsEach)
{
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    EXPECT_EQ(RunSilently(L"/S /LOG=\"" + log + L"\""), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf 钢筋安装工程检验批.tqf");

    const std::string text = Log();
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "a new log begins with the UTF-8 mark";
    EXPECT_TRUE(Contains(text, L"3.0.1.0")) << text;
    EXPECT_TRUE(Contains(text, L"表格来源文件夹：" + bench.sourceDir)) << text;
    EXPECT_TRUE(Contains(text, L"安装文件夹：" + bench.hostDir + L"（注册表")) << text;
    EXPECT_TRUE(Contains(text, L"已安装：a.tqf\r\n")) << text;
    EXPECT_TRUE(Contains(text, L"已安装：钢筋安装工程检验批.tqf\r\n")) << text;
    EXPECT_TRUE(Contains(text, L"结果：升级成功，共 2 个表格，已安装 2 个，0 个未能安装（退出代码 0）")) << text;

    // A second run appends, without a second mark.
    EXPECT_EQ(RunSilently(L"-s -log=\"" + log + L"\""), kInstalled);
    const std::string twice = Log();
    EXPECT_EQ(twice.substr(0, text.size()), text);
    EXPECT_EQ(twice.find("\xEF\xBB\xBF", 3), std::string::npos);
    EXPECT_NE(twice.find(Utf8(L"结果："), text.size()), std::string::npos);
}

TEST_F(Unattended, ExitCodesSayHowItWent)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        DWORD exitCode;
        std::wstring logSays;
    };
    const DWORD number = 7;
    const Case cases[] = {
        {"wrong type", [&] { record.SetAppPath(REG_DWORD, &number, sizeof number); }, kRecordUnreadable,
         L"升级失败：Invalid data type for 'AppPath'（退出代码 2）"},
        {"no forms",
         [&] {
             record.SetAppPath(bench.hostDir);
             RemoveTree(bench.sourceDir);
         },
         kNoForms, L"没有找到表格文件，没有安装任何表格（退出代码 4）"},
        {"not installed", [] { RemoveInstallationRecord(); }, kNotInstalled, L"没有安装 Tarvenzo3.0（退出代码 1）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        DeleteFileW(log.c_str());
        EXPECT_EQ(RunSilently(L"/S /LOG=" + log), c.exitCode);
        EXPECT_TRUE(Contains(Log(), c.logSays)) << Log();
        EXPECT_EQ(FolderListing(bench.systemDir), L"");
    }
}

TEST_F(Unattended, ATargetHeldOpenIsReportedAndTheOthersInstalled)
{
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    UniqueFile inUse(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(inUse);
    EXPECT_EQ(RunSilently(L"/S /LOG=" + log), kSomeFailed);
    inUse.reset();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf 钢筋安装工程检验批.tqf");
    const std::string text = Log();
    EXPECT_TRUE(Contains(text, L"未能安装：a.tqf：")) << text;
    EXPECT_TRUE(Contains(text, L"已安装 1 个，1 个未能安装（退出代码 3）")) << text;
}

TEST_F(Unattended, DirTakesThePlaceOfTheRegistryAndQuotedPathsWork)
{
    TempFolder elsewhere(bench.root.Path());
    const std::wstring host = elsewhere / L"主机 目录";
    MakeFolder(host);
    MakeFolder(host + L"\\System");
    const std::wstring logFolder = bench.root / L"日志 目录";
    MakeFolder(logFolder);
    const std::wstring quotedLog = logFolder + L"\\升级.log";
    EXPECT_EQ(RunSilently(L"/S /LOG=\"" + quotedLog + L"\" \"/DIR=" + host + L"\""), kInstalled);
    EXPECT_EQ(ReadTextFile(host + L"\\System\\a.tqf"), "new a");
    EXPECT_EQ(FolderListing(bench.systemDir), L"") << "the registry's folder is not used";
    EXPECT_TRUE(Contains(ReadTextFile(quotedLog), L"安装文件夹：" + host + L"（命令行 /DIR 指定）"));
}

TEST_F(Unattended, ABadCommandLineExitsSixSilentlyOrWithTheUsage)
{
    EXPECT_EQ(RunSilently(L"/S /X"), kBadCommandLine);
    EXPECT_EQ(RunSilently(L"/S /LOG=" + bench.root / L"no such folder\\upgrade.log"), kBadCommandLine);
    EXPECT_EQ(FolderListing(bench.systemDir), L"");

    RunningProgram app(bench.program, L"/X");
    const MessageBoxSeen usage = app.WaitForBox();
    EXPECT_EQ(usage.caption, L"Quendrav");
    EXPECT_EQ(usage.text.rfind(L"无法识别的开关：/X\n\n用法：", 0), 0u) << Utf8(usage.text);
    EXPECT_EQ(usage.icon, BoxIcon::Warning) << Name(usage.icon);
    app.Answer(usage, IDOK);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kBadCommandLine);
    EXPECT_EQ(FolderListing(bench.systemDir), L"");
}

TEST_F(Unattended, HelpListsTheSwitchesAndExitCodes)
{
    RunningProgram app(bench.program, L"/?");
    const MessageBoxSeen help = app.WaitForBox();
    EXPECT_EQ(help.caption, L"Quendrav");
    EXPECT_EQ(help.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(help.icon, BoxIcon::Information) << Name(help.icon);
    for (const wchar_t* part : {L"/S", L"/LOG=", L"/DIR=", L"/?", L"退出代码", L"6\t命令行有误"})
        EXPECT_NE(help.text.find(part), std::wstring::npos) << Utf8(part);
    SaveScreenshot(help.window, L"help");
    app.Answer(help, IDOK);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
}

TEST_F(Unattended, WithoutSilentTheWindowRunsAndLogsAndTheExitCodeIsTheLastRuns)
{
    RunningProgram app(bench.program, L"/LOG=" + log);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    app.Answer(app.WaitForBox(), IDYES);
    const MessageBoxSeen done = app.WaitForBox();
    EXPECT_EQ(done.text, L"升级成功");
    app.Answer(done, IDOK);
    app.WaitUntilIdle();
    EXPECT_TRUE(Contains(Log(), L"结果：升级成功")) << Log();
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
}

TEST_F(Unattended, ClosingTheWindowBeforeAnyRunFinishedExitsFive)
{
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    app.Answer(app.WaitForBox(), IDNO);
    app.WaitUntilIdle();
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), 5u);
}
