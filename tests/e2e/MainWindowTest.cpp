// The main window as the user sees it, from the real program.
#include "system/Utf8.h"
#include "tests/e2e/Driver.h"
#include "tests/support/TestRegistry.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

// The expected rectangle holds left, top, width and height, so its right and bottom fields are
// sizes, not edges. The measured right and bottom are edges and are turned into sizes before
// comparing: {264, 124, 75, 25} matches a control that reaches from 264, 124 to 339, 149.
void ExpectRect(HWND control, RECT expected, const char* what)
{
    const RECT rect = RectInParent(control);
    EXPECT_EQ(rect.left, expected.left) << what;
    EXPECT_EQ(rect.top, expected.top) << what;
    EXPECT_EQ(rect.right - rect.left, expected.right) << what << " width";
    EXPECT_EQ(rect.bottom - rect.top, expected.bottom) << what << " height";
}

} // namespace

// The forms are put in place before the program starts, because the list is checked as it first
// appears, without anything that would refresh it.
TEST(MainWindow, OpensCentredWithItsLayoutAndTheFormList)
{
    Bench bench;
    bench.AddForm(L"b.tqf", "b");
    bench.AddForm(L"A.tqf", "a");
    bench.AddForm(L"c.TQF", "c");
    bench.AddForm(L"notes.txt", "not a form");
    RunningProgram app(bench.program);
    const HWND main = app.WaitForMainWindow();

    EXPECT_EQ(WindowText(main), L"新表格升级");
    RECT client{};
    GetClientRect(main, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height, without the
    // frame and the caption.
    EXPECT_EQ(client.right, 350);
    EXPECT_EQ(client.bottom, 176);

    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU) << "a close box";
    EXPECT_FALSE(style & WS_THICKFRAME) << "fixed size";
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);

    RECT frame{};
    GetWindowRect(main, &frame);
    // Halving whole numbers drops a half where a size is odd, hence the tolerance of one pixel.
    // The middle is that of the whole primary screen, not of the part the taskbar leaves free.
    EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    ExpectRect(app.List(), {8, 8, 145, 135}, "FileListBox1");
    ExpectRect(app.Button(), {264, 124, 75, 25}, "Button1");
    ExpectRect(app.Bar(), {7, 151, 337, 17}, "ProgressBar1");
    ExpectRect(app.Memo(), {160, 8, 185, 105}, "Memo1");

    EXPECT_EQ(WindowText(app.Button()), L"升级");
    EXPECT_EQ(WindowText(app.Memo()), kNoticeText);
    EXPECT_TRUE(GetWindowLongW(app.Memo(), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(GetWindowLongW(app.Memo(), GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(GetWindowLongW(app.Bar(), GWL_STYLE) & PBS_SMOOTH);
    // With TRUE the message answers the low end of the range, so the bar counts from 0.
    EXPECT_EQ(SendMessageW(app.Bar(), PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(app.BarMax(), 40);
    EXPECT_EQ(app.BarPosition(), 0);
    EXPECT_EQ(SendMessageW(app.List(), LB_GETITEMHEIGHT, 0, 0), 13);

    // Created in the order b, A, c, the names must come back sorted; c.TQF shows that the
    // extension matches in capitals too, and notes.txt must be left out.
    EXPECT_EQ(app.ListEntries(), (std::vector<std::wstring>{L"A.tqf", L"b.tqf", L"c.TQF"}));
    // -1 is LB_ERR, a single-selection list box's answer while no entry is selected.
    EXPECT_EQ(app.Selected(), -1);
    SaveScreenshot(main, L"main-window");
}

TEST(MainWindow, TabMovesBetweenTheListAndTheButtonOnly)
{
    Bench bench;
    bench.AddForm(L"a.tqf", "a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();

    EXPECT_TRUE(GetWindowLongW(app.List(), GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongW(app.Button(), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongW(app.Bar(), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongW(app.Memo(), GWL_STYLE) & WS_TABSTOP);

    EXPECT_EQ(app.FocusedWindow(), app.List());
    // Focus starts on the list, so three presses go to the button, back round to the list and to
    // the button again. A third tab stop would break the sequence.
    const HWND expected[] = {app.Button(), app.List(), app.Button()};
    for (const HWND next : expected) {
        PostMessageW(app.FocusedWindow(), WM_KEYDOWN, VK_TAB, 0);
        PostMessageW(app.FocusedWindow(), WM_KEYUP, VK_TAB, 0);
        // A posted key is handled later, in the program's own time. Without this wait the next
        // round could post its Tab to the control that is about to lose the focus.
        EXPECT_EQ(app.WaitForFocusOn(next), next);
    }
}

TEST(MainWindow, TheNoticeCannotBeEdited)
{
    Bench bench;
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    // Typing and deleting are both tried, as either alone would change the text of an editable
    // box.
    PostMessageW(app.Memo(), WM_CHAR, L'x', 0);
    PostMessageW(app.Memo(), WM_KEYDOWN, VK_DELETE, 0);
    // The posted keys may still be in the queue, and a text read too early would be unchanged
    // whatever the program does with them.
    app.WaitUntilIdle();
    EXPECT_EQ(WindowText(app.Memo()), kNoticeText);
}

TEST(MainWindow, ClosingTheWindowEndsTheProgram)
{
    Bench bench;
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    // This is the command the close box and Alt+F4 send, so the whole path from the system menu is
    // covered.
    PostMessageW(app.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // Waits at most 500 times 20 ms, about ten seconds, and stops as soon as the program has
    // ended.
    for (int i = 0; i < 500 && !app.HasExited(); ++i)
        Sleep(20);
    EXPECT_TRUE(app.HasExited());
    EXPECT_FALSE(app.HasBox()) << "nothing is asked";
}

TEST(StartUp, MissingSourceFolderIsReportedAndTheWindowStillOpens)
{
    Bench bench;
    RemoveTree(bench.sourceDir);
    RunningProgram app(bench.program);
    const MessageBoxSeen report = app.WaitForBox();
    EXPECT_EQ(report.caption, L"Project1");
    EXPECT_EQ(report.icon, BoxIcon::Error) << Name(report.icon);
    // Only the quoted full path is required, so the wording around it may change.
    EXPECT_NE(report.text.find(L"\"" + bench.sourceDir + L"\""), std::wstring::npos);
    EXPECT_EQ(report.buttons, std::vector<int>{IDOK});
    app.Answer(report, IDOK);

    app.WaitForMainWindow();
    EXPECT_TRUE(app.ListEntries().empty());
    // With no names the extent is 0: the spare character that the ScrollWidth tests expect is not
    // added to an empty list.
    EXPECT_EQ(SendMessageW(app.List(), LB_GETHORIZONTALEXTENT, 0, 0), 0);
}

TEST(StartUp, OpenedInsideTheZipItSaysToUnpackItFirst)
{
    // Where Explorer, 7-Zip and WinRAR extract the one file double-clicked in a zip.
    TempFolder temporary;
    for (const std::wstring extracted : {L"Temp1_form-upgrade.zip\\新表格升级", L"7zO8A4C1B2E", L"Rar$EXa1234.5678"}) {
        SCOPED_TRACE(Utf8(extracted));
        const std::wstring folder = temporary / extracted;
        // Makes the outermost folder only. The first name is cut at its backslash to
        // Temp1_form-upgrade.zip; the others have none, so find gives npos and substr keeps the
        // whole name.
        MakeFolder(temporary / extracted.substr(0, extracted.find(L'\\')));
        Bench bench(folder);
        RemoveTree(bench.sourceDir);
        InstallationRecord record;
        record.SetAppPath(bench.hostDir);
        {
            // Both variables are set before either run starts, so that the program finds itself
            // inside its own temporary folder.
            const ScopedVariable tmp(L"TMP", temporary.Path()), temp(L"TEMP", temporary.Path());
            RunningProgram app(bench.program);
            const MessageBoxSeen report = app.WaitForBox();
            EXPECT_EQ(report.text, L"请先将压缩包全部解压，再运行解压后的 Project1.exe.");
            app.Answer(report, IDOK);
            app.WaitForMainWindow();
            EXPECT_TRUE(app.ListEntries().empty());
            PostMessageW(app.Main(), WM_CLOSE, 0, 0);
            bool showedAWindow = false;
            app.WaitForExit(showedAWindow);

            // Unattended: the exit code of a missing forms folder, and the same words in the log.
            const std::wstring log = bench.root / L"upgrade.log";
            // The quotes enclose the whole switch, which keeps a path with spaces in one argument.
            RunningProgram silent(bench.program, L"/S \"/LOG=" + log + L"\"");
            EXPECT_EQ(silent.WaitForExit(showedAWindow), 4u);
            // The log is compared as UTF-8 bytes. Its sentence ends in a full-width stop, where
            // the box's ends in a plain one, so the two literals differ.
            EXPECT_NE(ReadTextFile(log).find(Utf8(L"请先将压缩包全部解压，再运行解压后的 Project1.exe。")), std::string::npos)
                << ReadTextFile(log);
        }
        EXPECT_EQ(FolderListing(bench.systemDir), L"") << "nothing changed";
    }
}

// A root's path already ends in a backslash, unlike other folders' paths, which matters when the
// name of the forms folder is appended.
TEST(StartUp, FromADriveRootTheFormsAreFound)
{
    // S: is a drive of the test bench's own.
    Bench bench(L"S:\\");
    bench.AddForm(L"a.tqf", "a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    EXPECT_EQ(app.ListEntries(), std::vector<std::wstring>{L"a.tqf"});
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    // Gives the program a moment to close before its forms folder is removed.
    Sleep(200);
    RemoveTree(bench.sourceDir);
}

// 5C is also the backslash's code, so a search of the path byte by byte would split it in the
// middle of these characters.
TEST(StartUp, FromAFolderWhoseNameHasTrailBytesLikeABackslash)
{
    // In code page 936, "乗" is 81 5C and "嘰" is 87 5C.
    TempFolder parent;
    Bench bench(parent / L"乗嘰表格");
    bench.AddForm(L"a.tqf", "a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    EXPECT_EQ(app.ListEntries(), std::vector<std::wstring>{L"a.tqf"});
}

TEST(ScrollWidth, NarrowNamesLeaveTheScrollBarInactive)
{
    Bench bench;
    bench.AddForm(L"a.tqf", "a");
    bench.AddForm(L"表格.tqf", "b");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    const int extent = static_cast<int>(SendMessageW(app.List(), LB_GETHORIZONTALEXTENT, 0, 0));
    // The extent is the widest name plus one full-width character; here the second form's name is
    // the widest.
    EXPECT_EQ(extent, ProgramTextWidth(L"表格.tqf") + ProgramTextWidth(L"一"));
    RECT client{};
    GetClientRect(app.List(), &client);
    // A list box scrolls sideways only when the extent exceeds its client width, so equality still
    // passes.
    EXPECT_LE(extent, client.right);
}

TEST(ScrollWidth, AWideNameScrollsIntoViewWithOneCharacterToSpare)
{
    Bench bench;
    // Twenty-seven full-width characters and the extension, against a list 145 pixels wide with
    // its border.
    const std::wstring wide = L"混凝土结构工程现浇结构外观及尺寸偏差检验批质量验收记录.tqf";
    bench.AddForm(L"a.tqf", "a");
    bench.AddForm(wide, "w");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    const int extent = static_cast<int>(SendMessageW(app.List(), LB_GETHORIZONTALEXTENT, 0, 0));
    EXPECT_EQ(extent, ProgramTextWidth(wide) + ProgramTextWidth(L"一"));
    RECT client{};
    GetClientRect(app.List(), &client);
    EXPECT_GT(extent, client.right);
    SaveScreenshot(app.Main(), L"wide-name");
}
