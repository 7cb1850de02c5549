// Upgrade runs of the real program, every message box read and answered.
#include "system/Handles.h"
#include "system/Utf8.h"
#include "tests/e2e/Driver.h"
#include "tests/support/TestRegistry.h"

#include <gtest/gtest.h>

namespace {

// Drives the program's window as a person would: it clicks the button, reads each message box and
// answers it, then looks at the files, the list and the progress bar. The Upgrade fixture points
// the registry record at a fresh bench, and its RunAnsweringYes goes from the click to the next
// box after the confirmation and leaves that box for the caller to answer. LongRun adds two forms
// held open, which stretches a run far enough to send messages during the copying. Such a run
// first asks about the held forms, so CancelHeldForms has to come before the report can be read.
const std::wstring kDone = L"升级成功";

std::wstring Confirmation(const std::wstring& folder)
{
    return L"要将升级表格复制到\"" + folder + L"\\System\"中吗？";
}

// For boxes with the program's own caption. The report of an unreadable record has another one, so
// its test compares the parts itself.
void ExpectProgramBox(const MessageBoxSeen& box, const std::wstring& text, std::vector<int> buttons, BoxIcon icon)
{
    EXPECT_EQ(box.caption, L"Quendrav");
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.buttons, buttons);
    EXPECT_EQ(box.icon, icon) << Name(box.icon);
}

class Upgrade : public ::testing::Test {
protected:
    // Declared before the record, so it is destroyed after it and the folder outlives the record
    // that names it.
    Bench bench;
    InstallationRecord record;
    void SetUp() override { record.SetAppPath(bench.hostDir); }

    // Clicks "升级", answers Yes, and returns the box that ends the run.
    MessageBoxSeen RunAnsweringYes(RunningProgram& app)
    {
        // The box returned is still open. It may be the success message, the question about held
        // forms or a warning about the log, and the run does not go on until the caller answers
        // it.
        app.ClickUpgrade();
        const MessageBoxSeen confirmation = app.WaitForBox();
        ExpectProgramBox(confirmation, Confirmation(bench.hostDir), {IDYES, IDNO}, BoxIcon::Information);
        app.Answer(confirmation, IDYES);
        return app.WaitForBox();
    }
};

// The box about forms another program holds, answered "取消": the report comes next.
MessageBoxSeen CancelHeldForms(const RunningProgram& app, const MessageBoxSeen& held)
{
    EXPECT_EQ(held.buttons, (std::vector<int>{IDRETRY, IDCANCEL})) << Utf8(held.text);
    app.Answer(held, IDCANCEL);
    return app.WaitForBox();
}

} // namespace

TEST_F(Upgrade, NotInstalledSaysSoAndNothingElse)
{
    RemoveInstallationRecord();
    bench.AddForm(L"a.tqf", "new a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    const MessageBoxSeen box = app.WaitForBox();
    ExpectProgramBox(box, L"您没有在本台计算机上安装过\"Tarvenzo3.0\"软件！", {IDOK}, BoxIcon::Information);
    // Being owned by the main window keeps the box in front of it.
    EXPECT_EQ(GetWindow(box.window, GW_OWNER), app.Main());
    app.Answer(box, IDOK);
    app.WaitUntilIdle();
    EXPECT_EQ(FolderListing(bench.systemDir), L"");
    // 40 is the bar's range while no run has set it. Together with the empty selection it shows
    // that the click ended before any form was counted.
    EXPECT_EQ(app.BarMax(), 40);
    EXPECT_EQ(app.Selected(), -1);
}

TEST_F(Upgrade, AnsweringNoChangesNothing)
{
    bench.AddForm(L"a.tqf", "new a");
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    const MessageBoxSeen confirmation = app.WaitForBox();
    ExpectProgramBox(confirmation, Confirmation(bench.hostDir), {IDYES, IDNO}, BoxIcon::Information);
    SaveScreenshot(confirmation.window, L"confirmation");
    app.Answer(confirmation, IDNO);
    app.WaitUntilIdle();
    // The old copy and the untouched bar together show that nothing had begun before the question
    // was answered.
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf");
    EXPECT_EQ(app.BarMax(), 40);
    EXPECT_EQ(app.BarPosition(), 0);
    EXPECT_EQ(app.Selected(), -1);
}

TEST_F(Upgrade, YesInstallsEveryFormAndSaysDone)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> forms;
    };
    const Case cases[] = {
        {"one form", {L"only.tqf"}},
        {"several forms", {L"c.tqf", L"A.tqf", L"b.tqf", L"钢筋安装工程检验批.tqf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bench for each case keeps the first case's forms out of the second. The record has
        // to follow, since SetUp pointed it at the fixture's own bench.
        Bench fresh;
        record.SetAppPath(fresh.hostDir);
        for (const auto& form : c.forms)
            fresh.AddForm(form, "new " + std::to_string(form.size()) + std::string(3000, 'x'));
        // The last form gets an older copy and the rest have none, so the second case mixes one
        // replacement with three additions.
        WriteTextFile(fresh.Installed(c.forms.back()), "an older copy");
        RunningProgram app(fresh.program);
        app.WaitForMainWindow();

        app.ClickUpgrade();
        const MessageBoxSeen confirmation = app.WaitForBox();
        ExpectProgramBox(confirmation, Confirmation(fresh.hostDir), {IDYES, IDNO}, BoxIcon::Information);
        app.Answer(confirmation, IDYES);
        const MessageBoxSeen done = app.WaitForBox();
        ExpectProgramBox(done, kDone, {IDOK}, BoxIcon::Information);
        // Compared as std::string because what is a plain pointer, and == on two pointers would
        // compare addresses and not text.
        SaveScreenshot(app.Main(), std::string(c.what) == "one form" ? L"after-one-form" : L"after-several-forms");
        app.Answer(done, IDOK);
        app.WaitUntilIdle();

        const int n = static_cast<int>(c.forms.size());
        for (const auto& form : c.forms)
            EXPECT_EQ(ReadTextFile(fresh.Installed(form)), ReadTextFile(fresh.sourceDir + L"\\" + form));
        EXPECT_EQ(app.ListEntries().size(), c.forms.size());
        EXPECT_EQ(app.BarMax(), n);
        EXPECT_EQ(app.BarPosition(), n);
        // The selection counts from 0: with four forms the bar ends at 4 and the last entry
        // selected is 3.
        EXPECT_EQ(app.Selected(), n - 1);
        EXPECT_EQ(FolderListing(fresh.systemDir).find(L".tmp"), std::wstring::npos);
    }
}

TEST_F(Upgrade, RunningTwiceInstallsAgain)
{
    bench.AddForm(L"a.tqf", "new a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.Answer(RunAnsweringYes(app), IDOK);
    // Changed behind the program's back between two runs of one process, so the second run has to
    // look at the file again and not rely on what it installed before.
    WriteTextFile(bench.Installed(L"a.tqf"), "changed by the host");
    const MessageBoxSeen done = RunAnsweringYes(app);
    EXPECT_EQ(done.text, kDone);
    app.Answer(done, IDOK);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
}

TEST_F(Upgrade, WrongTypeIsReportedBeforeAskingAndTheProgramGoesOn)
{
    const DWORD number = 7;
    record.SetAppPath(REG_DWORD, &number, sizeof number);
    bench.AddForm(L"a.tqf", "new a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    const MessageBoxSeen report = app.WaitForBox();
    // This report has a different caption from the program's other boxes.
    EXPECT_EQ(report.caption, L"Project1");
    EXPECT_EQ(report.text, L"Invalid data type for 'AppPath'");
    EXPECT_EQ(report.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(report.icon, BoxIcon::Error) << Name(report.icon);
    SaveScreenshot(report.window, L"error-report");
    app.Answer(report, IDOK);
    app.WaitUntilIdle();
    EXPECT_EQ(FolderListing(bench.systemDir), L"");

    // Repaired while the program is still running: the record must be read at each click and not
    // once at the start.
    record.SetAppPath(bench.hostDir);
    EXPECT_EQ(RunAnsweringYes(app).text, kDone);
}

TEST_F(Upgrade, EmptyFolderRecordInstallsIntoSystemOfTheCurrentDrive)
{
    // The program runs from S:, and with an empty record "\System" is S:\System.
    TempFolder appParent(L"S:\\");
    Bench onS(appParent / L"app");
    onS.AddForm(L"a.tqf", "new a");
    MakeFolder(L"S:\\System");
    // An empty folder followed by "\System" gives "\System", a path without a drive, which Windows
    // resolves on the current drive.
    record.SetAppPath(L"");
    RunningProgram app(onS.program);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    const MessageBoxSeen confirmation = app.WaitForBox();
    EXPECT_EQ(confirmation.text, L"要将升级表格复制到\"\\System\"中吗？");
    app.Answer(confirmation, IDYES);
    const MessageBoxSeen done = app.WaitForBox();
    EXPECT_EQ(done.text, kDone);
    app.Answer(done, IDOK);
    EXPECT_EQ(ReadTextFile(L"S:\\System\\a.tqf"), "new a");
    // This folder lies at the root of the drive, outside the temporary folders, so the test has to
    // remove it itself.
    RemoveTree(L"S:\\System");
}

TEST_F(Upgrade, NoFormsIsNotASuccess)
{
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    // The confirmation still comes first; the lack of forms is found after the Yes.
    const MessageBoxSeen box = RunAnsweringYes(app);
    ExpectProgramBox(box, L"在文件夹\"" + bench.sourceDir + L"\"中没有找到表格文件 (*.tqf)，没有安装任何表格。", {IDOK},
                     BoxIcon::Warning);
    app.Answer(box, IDOK);
    // The range was set to the number of forms found, here 0, so the run did get as far as
    // counting them.
    EXPECT_EQ(app.BarMax(), 0);
}

// Faults the test can make itself; each leaves every old form as it was and
// nothing else behind, and the run ends with the failure report.
TEST_F(Upgrade, MissingSystemFolderIsSaidBeforeAnythingIsAsked)
{
    // The record itself stays valid. What is missing is the folder it leads to, and that is
    // reported in the same words as a missing installation.
    RemoveTree(bench.systemDir);
    bench.AddForm(L"a.tqf", "new a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    const MessageBoxSeen report = app.WaitForBox();
    ExpectProgramBox(report, L"您没有在本台计算机上安装过\"Tarvenzo3.0\"软件！", {IDOK}, BoxIcon::Information);
    app.Answer(report, IDOK);
    EXPECT_FALSE(Exists(bench.systemDir));
    // The check comes before the backup, so not even an empty backup folder may be left.
    EXPECT_FALSE(Exists(bench.hostDir + L"\\表格升级备份"));
}

TEST_F(Upgrade, ATargetInUseKeepsItsOldContent)
{
    bench.AddForm(L"a.tqf", "new a");
    bench.AddForm(L"b.tqf", "new b");
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    WriteTextFile(bench.Installed(L"b.tqf"), "old b");
    UniqueFile inUse(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(inUse);
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    // RunAnsweringYes ends at the question about the held form, and cancelling that question
    // brings up the report.
    const MessageBoxSeen report = CancelHeldForms(app, RunAnsweringYes(app));
    EXPECT_EQ(report.icon, BoxIcon::Warning) << Name(report.icon);
    EXPECT_NE(report.text.find(L"已安装 1 个，1 个未能安装"), std::wstring::npos);
    // The line break before the name shows that the form has a line of its own in the report.
    EXPECT_NE(report.text.find(L"\na.tqf："), std::wstring::npos);
    app.Answer(report, IDOK);
    // Released first, because the exclusive handle would refuse the read on the next line.
    inUse.reset();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"b.tqf")), "new b");
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf b.tqf");
}

TEST_F(Upgrade, ASecondRunLeavesCurrentFormsUntouched)
{
    bench.AddForm(L"a.tqf", "new a");
    // 200 KB, so that the comparison also covers a form much larger than the few bytes of the
    // other one.
    bench.AddForm(L"b.tqf", std::string(200 * 1024, 'b'));
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.Answer(RunAnsweringYes(app), IDOK);
    const std::string before = FolderSnapshot(bench.systemDir);
    Sleep(1100); // a rewrite would now show in the times
    const MessageBoxSeen done = RunAnsweringYes(app);
    ExpectProgramBox(done, kDone, {IDOK}, BoxIcon::Information);
    app.Answer(done, IDOK);
    app.WaitUntilIdle();
    EXPECT_EQ(FolderSnapshot(bench.systemDir), before);
    // Forms that are already current still move the bar and the selection: two forms end at 2,
    // with entry 1 selected.
    EXPECT_EQ(app.BarPosition(), 2);
    EXPECT_EQ(app.Selected(), 1);
}

TEST_F(Upgrade, TheFocusComesBackToTheButtonAfterEveryBox)
{
    bench.AddForm(L"a.tqf", "new a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    // The focus starts on the list, so finding it on the button later is the result of the click
    // and of its return after the boxes.
    ASSERT_EQ(app.FocusedWindow(), app.List());
    const DWORD number = 7;
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<int> answers; // one for each box, in turn
    };
    // The two cases that need a valid record come first, because the later ones spoil and then
    // remove it for the rest of the loop.
    const Case cases[] = {
        {"declined", [] {}, {IDNO}},
        {"finished", [] {}, {IDYES, IDOK}},
        {"error report", [&] { record.SetAppPath(REG_DWORD, &number, sizeof number); }, {IDOK}},
        {"not installed", [] { RemoveInstallationRecord(); }, {IDOK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        app.ClickUpgrade(); // a click puts the focus on the button
        for (const int answer : c.answers)
            app.Answer(app.WaitForBox(), answer);
        app.WaitUntilIdle();
        // The focus may come back a moment after the box has closed, so the test waits for it and
        // does not look just once.
        EXPECT_EQ(app.WaitForFocusOn(app.Button()), app.Button());
    }
    // And the keyboard works from there: Space on the button starts a run.
    InstallationRecord again;
    again.SetAppPath(bench.hostDir);
    // A button reacts to Space when the key is released, so both messages are needed for a click.
    PostMessageW(app.Button(), WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(app.Button(), WM_KEYUP, VK_SPACE, 0);
    const MessageBoxSeen confirmation = app.WaitForBox();
    EXPECT_EQ(confirmation.text, Confirmation(bench.hostDir));
    app.Answer(confirmation, IDNO);
}

// Two targets held by another program for the whole run: the run takes about six
// seconds, and its closing box lists both.
class LongRun : public Upgrade {
protected:
    UniqueFile heldA, heldB;
    void SetUp() override
    {
        // The base points the record at the bench; without that, the run would end before it
        // reached the held forms.
        Upgrade::SetUp();
        for (const wchar_t* name : {L"a.tqf", L"b.tqf", L"c.tqf"})
            bench.AddForm(name, "new");
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        WriteTextFile(bench.Installed(L"b.tqf"), "old b");
        // With a share mode of 0 the program can neither read nor replace the form, so it keeps
        // trying for as long as the handle is open.
        heldA.reset(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        heldB.reset(CreateFileW(bench.Installed(L"b.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(heldA && heldB);
    }
    void StartTheRun(RunningProgram& app)
    {
        app.WaitForMainWindow();
        app.ClickUpgrade();
        app.Answer(app.WaitForBox(), IDYES);
        // The disabled button is the sign that the copying has begun. Without this wait, the
        // messages a test sends next could arrive before the run.
        WaitUntil("the copying to begin", [&] { return !IsWindowEnabled(app.Button()); });
    }
};

TEST_F(LongRun, ALogOffIsRefusedWhileTheFormsAreCopiedAndLetThroughOnceTheRunIsLogged)
{
    const std::wstring log = bench.root / L"upgrade.log";
    RunningProgram app(bench.program, L"/LOG=\"" + log + L"\"");
    StartTheRun(app);
    // Set to 1 beforehand, so a FALSE below can only be the program's reply.
    DWORD_PTR answer = 1;
    // The time limit keeps a window that does not answer from hanging the test; a result of 0
    // would mean that no reply came.
    ASSERT_NE(SendMessageTimeoutW(app.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_EQ(answer, FALSE) << "the log-off waits for the run";
    const MessageBoxSeen report = CancelHeldForms(app, app.WaitForBox());
    EXPECT_NE(report.text.find(L"已安装 1 个，2 个未能安装"), std::wstring::npos);
    // The closing box waits for a person; the run's entry is already written and
    // Windows may end the session meanwhile.
    EXPECT_NE(ReadTextFile(log).find(Utf8(L"结果：升级没有全部完成")), std::string::npos) << ReadTextFile(log);
    // Set the other way round this time, so that TRUE has to come from the program. The report is
    // still open at this point.
    answer = 0;
    ASSERT_NE(SendMessageTimeoutW(app.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_EQ(answer, TRUE) << "only the closing box is left";
    app.Answer(report, IDOK);
    app.WaitUntilIdle();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"c.tqf")), "new");
    ASSERT_NE(SendMessageTimeoutW(app.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_EQ(answer, TRUE) << "idle, the program lets Windows end it";
}

TEST_F(LongRun, AQuitDuringTheRunIsHonouredAfterItsLastBox)
{
    RunningProgram app(bench.program);
    StartTheRun(app);
    // Goes to the thread's queue and not to a window, so whichever message loop is running picks
    // it up, a message box's own loop included. The quit has to be kept until the run is over.
    ASSERT_TRUE(PostThreadMessageW(app.ThreadId(), WM_QUIT, 0, 0));
    const MessageBoxSeen report = CancelHeldForms(app, app.WaitForBox());
    EXPECT_NE(report.text.find(L"已安装 1 个，2 个未能安装"), std::wstring::npos);
    // Half a second for a wrongly handled quit to take the box down; a check made at once could
    // pass too early.
    Sleep(500);
    EXPECT_TRUE(IsWindow(report.window) && IsWindowVisible(report.window)) << "the quit did not take the box";
    EXPECT_FALSE(app.HasExited());
    app.Answer(report, IDOK);
    bool showedAWindow = false;
    // No close was sent, so it is the earlier quit that ends the program, and the run's code must
    // not be replaced by the one posted with the quit.
    EXPECT_EQ(app.WaitForExit(showedAWindow), 1618u) << "the program ends with the run's code: held forms, try again";
    EXPECT_EQ(ReadTextFile(bench.Installed(L"c.tqf")), "new");
}

TEST_F(Upgrade, ALogThatCannotBeWrittenAfterTheRunIsSaidInABox)
{
    bench.AddForm(L"a.tqf", "new a");
    const std::wstring log = bench.root / L"upgrade.log";
    RunningProgram app(bench.program, L"/LOG=\"" + log + L"\"");
    app.WaitForMainWindow();
    // Another program takes the log for itself after the start.
    UniqueFile taken(CreateFileW(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Opening an existing file works only because the program had already created its log at the
    // start.
    ASSERT_TRUE(taken);
    // The log is written before the run's closing box, so its warning comes first.
    const MessageBoxSeen warning = RunAnsweringYes(app);
    EXPECT_EQ(warning.caption, L"Quendrav");
    EXPECT_EQ(warning.icon, BoxIcon::Warning) << Name(warning.icon);
    // Just the beginning is compared, since the system's reason follows the colon.
    EXPECT_EQ(warning.text.rfind(L"无法写入日志文件\"" + log + L"\"：", 0), 0u) << Utf8(warning.text);
    app.Answer(warning, IDOK);
    const MessageBoxSeen done = app.WaitForBox();
    EXPECT_EQ(done.text, L"升级成功");
    app.Answer(done, IDOK);
    app.WaitUntilIdle();
    // The lost log entry does not undo the installation or stop it.
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(app.WaitForFocusOn(app.Button()), app.Button());
    taken.reset();
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), 0u) << "the exit code still reports the run";
}

TEST_F(LongRun, TheWindowKeepsAnsweringDuringALongRunAndTakesNoInput)
{
    RunningProgram app(bench.program);
    StartTheRun(app);
    EXPECT_FALSE(IsWindowEnabled(app.List()));
    EXPECT_TRUE(IsWindowEnabled(app.Memo())) << "the notice keeps its look";
    DWORD_PTR answer = 0;
    // WM_NULL does nothing in itself, so a reply shows just that the window's thread is still
    // handling messages.
    EXPECT_NE(SendMessageTimeoutW(app.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer), 0) << "the window answers";
    SaveScreenshot(app.Main(), L"during-a-long-run");
    // A second click, a close and an Enter, all while the forms are copied.
    PostMessageW(app.Button(), BM_CLICK, 0, 0);
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    // The key press goes to the foreground window as real input does, so the program has to be in
    // front first.
    SetForegroundWindow(app.Main());
    PressKey(VK_RETURN);
    EXPECT_NE(SendMessageTimeoutW(app.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer), 0) << "the window answers";
    // The reply just before this shows that the window was handling messages after the click and
    // the close were posted, and neither has led to a box.
    EXPECT_FALSE(app.HasBox()) << "the run is still going";

    // The first box after the copying asks about the held forms; the Enter made
    // meanwhile does not answer it.
    const MessageBoxSeen held = app.WaitForBox();
    Sleep(500);
    EXPECT_TRUE(IsWindow(held.window) && IsWindowVisible(held.window)) << "the Enter did not answer the box";
    // The question about the held forms belongs to the run, so the button must not be free while
    // it is open.
    EXPECT_FALSE(IsWindowEnabled(app.Button())) << "no input until the run's last box is answered";
    const MessageBoxSeen report = CancelHeldForms(app, held);
    EXPECT_EQ(report.icon, BoxIcon::Warning) << Name(report.icon);
    EXPECT_NE(report.text.find(L"已安装 1 个，2 个未能安装"), std::wstring::npos);
    EXPECT_FALSE(IsWindowEnabled(app.Button())) << "no input until the box is answered";
    app.Answer(report, IDOK);
    app.WaitUntilIdle();

    // Looked at once the program is idle, when a click kept back during the run would have started
    // the next one.
    EXPECT_FALSE(app.HasBox()) << "the second click started no second run";
    EXPECT_FALSE(app.HasExited()) << "the window was not closed mid-run";
    EXPECT_TRUE(IsWindowEnabled(app.Button()));
    EXPECT_TRUE(IsWindowEnabled(app.List()));
    // The bar counts the forms dealt with, not the ones installed: one success and two failures
    // make 3.
    EXPECT_EQ(app.BarPosition(), 3);
    // Both handles have to be closed before the old contents can be read.
    heldA.reset();
    heldB.reset();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"b.tqf")), "old b");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"c.tqf")), "new");
}

