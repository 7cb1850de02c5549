// Forms held by another program, as the host holds its own forms while it runs:
// who holds them is named, the person in the window may retry, and an unattended
// run may be told to wait. Under Wine the Restart Manager names nobody, so the
// holder found is the program running from the installation folder.
#include "system/Handles.h"
#include "tests/e2e/UnattendedBench.h"
#include "upgrade/FormList.h"

#include <memory>

namespace {

class HeldForms : public UnattendedBench {
protected:
    std::wstring hostProgram = bench.hostDir + L"\\Tarvenzo.exe";
    void SetUp() override
    {
        UnattendedBench::SetUp();
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        ASSERT_TRUE(CopyFileW(BuiltHoldFile().c_str(), hostProgram.c_str(), FALSE));
    }
    std::unique_ptr<Holder> Hold(const std::wstring& milliseconds = L"")
    {
        return std::make_unique<Holder>(hostProgram, bench.Installed(L"a.tqf"), milliseconds);
    }
    // "升级", "是", and the box that asks about the held forms.
    MessageBoxSeen StartAndMeetTheHeldFormsBox(RunningProgram& app)
    {
        app.WaitForMainWindow();
        app.ClickUpgrade();
        app.Answer(app.WaitForBox(), IDYES);
        return app.WaitForBox();
    }
};

} // namespace

TEST_F(HeldForms, TheWindowNamesTheFormAndItsHolderAndRetriesWhenAsked)
{
    auto holder = Hold();
    RunningProgram app(bench.program);
    const MessageBoxSeen held = StartAndMeetTheHeldFormsBox(app);
    EXPECT_EQ(held.caption, L"Quendrav");
    EXPECT_EQ(held.icon, BoxIcon::Warning) << Name(held.icon);
    EXPECT_EQ(held.buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_NE(held.text.find(L"\na.tqf"), std::wstring::npos) << Utf8(held.text);
    EXPECT_EQ(held.text.find(L"钢筋安装工程检验批.tqf"), std::wstring::npos) << "only what is held is listed";
    EXPECT_NE(held.text.find(L"使用它们的程序：" + holder->Named()), std::wstring::npos) << Utf8(held.text);

    // Still held: the box comes back.
    app.Answer(held, IDRETRY);
    const MessageBoxSeen again = app.WaitForBox();
    EXPECT_EQ(again.buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_NE(again.text.find(L"\na.tqf"), std::wstring::npos) << Utf8(again.text);

    // Let go: the retry installs it, and the run is a success.
    holder.reset();
    app.Answer(again, IDRETRY);
    const MessageBoxSeen done = app.WaitForBox();
    EXPECT_EQ(done.text, L"升级成功");
    app.Answer(done, IDOK);
    app.WaitUntilIdle();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(CloseWindow(app), kInstalled);
}

TEST_F(HeldForms, CancelGivesTheReportAndTheRetryCode)
{
    auto holder = Hold();
    RunningProgram app(bench.program);
    app.Answer(StartAndMeetTheHeldFormsBox(app), IDCANCEL);
    const MessageBoxSeen report = app.WaitForBox();
    EXPECT_EQ(report.icon, BoxIcon::Warning) << Name(report.icon);
    EXPECT_NE(report.text.find(L"已安装 1 个，1 个未能安装"), std::wstring::npos) << Utf8(report.text);
    app.Answer(report, IDOK);
    app.WaitUntilIdle();
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kRetryLater);
    EXPECT_EQ(WaitForSingleObject(holder->Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "nothing closed the holder";
}

TEST_F(HeldForms, TheEndOfTheSessionAnswersTheRetryBoxAndTheRunIsLogged)
{
    auto holder = Hold();
    RunningProgram app(bench.program, Quoted(L"/LOG=" + log));
    const MessageBoxSeen held = StartAndMeetTheHeldFormsBox(app);
    EXPECT_EQ(held.buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(app.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "the box never holds up the end of the session";
    WaitUntil("the run logged as if cancelled", [&] { return Contains(Log(), L"（退出代码 1618）"); });
    EXPECT_TRUE(Contains(Log(), L"未能安装：a.tqf：正被其他程序使用")) << Log();
    EXPECT_FALSE(IsWindow(held.window)) << "the box is gone";
    app.Answer(app.WaitForBox(), IDOK);
}

TEST_F(HeldForms, AnUnattendedRunNamesTheHolderAndWaitsWhenTold)
{
    {
        auto holder = Hold();
        EXPECT_EQ(RunSilently(L"/S " + Quoted(L"/LOG=" + log)), kRetryLater);
        EXPECT_TRUE(Contains(Log(), L"未能安装：a.tqf：正被其他程序使用（" + holder->Named() + L"）：")) << Log();
        // Told to wait, for a holder that stays: it still ends with "try again later".
        EXPECT_EQ(RunSilently(L"/S /WAIT=3"), kRetryLater);
        EXPECT_EQ(WaitForSingleObject(holder->Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "nothing closed the holder";
    }
    // A holder that lets go after a few seconds.
    auto holder = Hold(L"4000");
    EXPECT_EQ(RunSilently(L"/S /WAIT=20 " + Quoted(L"/LOG=" + log)), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
}

TEST_F(HeldForms, AFormOpenWithEverySharingIsHeldToo)
{
    // Windows replaces no file another program has open, even one that shares
    // reading, writing and deleting: that form is held, and the run says "try
    // again later", not that it failed.
    {
        const UniqueFile reader(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(reader);
        EXPECT_EQ(RunSilently(L"/S " + Quoted(L"/LOG=" + log)), kRetryLater);
        EXPECT_TRUE(Contains(Log(), L"未能安装：a.tqf：正被其他程序使用")) << Log();
        EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
    }
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
}

TEST_F(HeldForms, APackageInsideTheInstallationFolderNeverNamesItself)
{
    // The package unpacked into the host's own folder, as some offices keep it.
    const std::wstring package = bench.hostDir + L"\\升级包";
    MakeFolder(package);
    const std::wstring program = package + L"\\Project1.exe";
    ASSERT_TRUE(CopyFileW(bench.program.c_str(), program.c_str(), FALSE));
    MakeFolder(package + L"\\" + kSourceFolderName);
    WriteTextFile(package + L"\\" + kSourceFolderName + L"\\a.tqf", "new a");
    auto holder = Hold();
    RunningProgram app(program, L"/S " + Quoted(L"/LOG=" + log));
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kRetryLater);
    EXPECT_TRUE(Contains(Log(), L"正被其他程序使用（" + holder->Named() + L"）")) << Log();
    EXPECT_FALSE(Contains(Log(), L"Project1.exe（进程")) << Log();
}

TEST_F(HeldForms, AWaitEndsByItsDeadlineWithManyHeldForms)
{
    // Twenty forms of 1 MiB, every old copy held for good.
    std::vector<UniqueFile> held;
    for (int i = 0; i < 20; ++i) {
        const std::wstring name = L"held" + std::to_wstring(i) + L".tqf";
        bench.AddForm(name, std::string(1 << 20, static_cast<char>('a' + i)));
        WriteTextFile(bench.Installed(name), "old");
        held.emplace_back(CreateFileW(bench.Installed(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.back());
    }
    // A bound, not a benchmark: the first pass (brief retries of 10 s at most in
    // all), the 6 s asked for, and a generous margin; rounds that rewrote every
    // held form took several times the wait.
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RunSilently(L"/S /WAIT=6"), kRetryLater);
    EXPECT_LT(GetTickCount64() - start, 60000u);
    held.clear();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"held0.tqf")), "old");
}

TEST_F(HeldForms, AnUndoWaitsWhenToldAsARunDoes)
{
    const std::string before = FolderContents(bench.systemDir);
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    auto holder = Hold(L"4000");
    EXPECT_EQ(RunSilently(L"/UNDO /S /WAIT=20"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
}

TEST_F(HeldForms, AWaitEndsWhenTheSystemEndsTheSession)
{
    auto holder = Hold();
    RunningProgram app(bench.program, L"/S /WAIT=600 " + Quoted(L"/LOG=" + log));
    HWND watch = nullptr;
    WaitUntil("the run to wait for the held form", [&] {
        watch = FindWindowW(L"FormUpgradeSessionWatch", nullptr);
        return watch != nullptr;
    });
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(watch, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "a wait never refuses the end of a session";
    // Far sooner than the ten minutes it was told to wait: the driver's own bound is 30 s.
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kRetryLater);
    EXPECT_FALSE(showedAWindow);
    EXPECT_TRUE(Contains(Log(), L"（退出代码 1618）")) << "the run is logged before it ends";
}
