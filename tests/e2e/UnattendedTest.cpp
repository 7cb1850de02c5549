// Unattended upgrades of the real program: switches, exit codes and the log,
// with no window and no box ever shown.
#include "system/Handles.h"
#include "system/Path.h"
#include "tests/e2e/UnattendedBench.h"

#include <shlobj.h>

namespace {

// Runs the real program with command-line switches and checks three results: the exit code, the
// log text and what the System folder holds afterwards. The fixture base supplies the package
// folder, the host folder, the registry record and the log path shared by a test's runs. Where no
// window may appear, a test calls RunSilently and then reads the files; where a box is expected,
// or two runs must overlap, it drives a RunningProgram itself and answers the box before waiting
// for the exit. Runs append to the log, so tests that repeat a run delete it first whenever an
// earlier entry could satisfy the next check.
class Unattended : public UnattendedBench {};

// The entries of a log, each from its "====" line up to its "结果：" line.
std::vector<std::string> LogEntries(const std::string& log)
{
    std::vector<std::string> entries;
    // Text before the first "====", such as the byte-order mark, is skipped, and a log without
    // that marker gives an empty list.
    for (std::size_t at = log.find("===="); at != std::string::npos;) {
        // A new entry counts only when its "====" follows a blank line. The header at the current
        // position cannot match itself, because the pattern starts with the two line ends.
        const std::size_t next = log.find("\r\n\r\n====", at);
        // The four characters of the blank line stay with the entry they end. For
        // "====A\r\n\r\n====B", next is 5, so the first entry is the nine characters from 0 to 8
        // and the search goes on at 9, the second header; the last entry takes the rest of the
        // text.
        entries.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next + 4 - at));
        at = next == std::string::npos ? next : next + 4;
    }
    return entries;
}

} // namespace

TEST_F(Unattended, InstallsEveryFormAndLogsEach)
{
    // One form has an older copy and the other has none, so the same run covers both replacing and
    // adding.
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    EXPECT_EQ(RunSilently(L"/S /LOG=\"" + log + L"\""), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf 钢筋安装工程检验批.tqf");

    const std::string text = Log();
    // With a start position of 0, rfind can match only at the very beginning: 0 means the text
    // starts with the mark, and npos means it does not.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "a new log begins with the UTF-8 mark";
    EXPECT_TRUE(Contains(text, L"3.0.1.0")) << text;
    EXPECT_TRUE(Contains(text, L"表格来源文件夹：" + bench.sourceDir)) << text;
    EXPECT_TRUE(Contains(text, L"安装文件夹：" + bench.hostDir + L"（注册表")) << text;
    EXPECT_TRUE(Contains(text, L"已安装：a.tqf\r\n")) << text;
    EXPECT_TRUE(Contains(text, L"已安装：钢筋安装工程检验批.tqf\r\n")) << text;
    // The older copy differed from the package's form, so both forms count as installed and none
    // as already current.
    EXPECT_TRUE(Contains(text, L"结果：升级成功，共 2 个表格，已安装 2 个，0 个未能安装，其中 0 个已是最新（退出代码 0）")) << text;

    // A second run appends, without a second mark.
    EXPECT_EQ(RunSilently(L"-s -log=\"" + log + L"\""), kInstalled);
    const std::string twice = Log();
    // The first entry must survive byte for byte, which shows that the second run appended and did
    // not rewrite the file.
    EXPECT_EQ(twice.substr(0, text.size()), text);
    // The mark fills bytes 0 to 2, so a search from 3 finds just a second one.
    EXPECT_EQ(twice.find("\xEF\xBB\xBF", 3), std::string::npos);
    // Searching from the old length keeps the first run's result line from passing for the
    // second's.
    EXPECT_NE(twice.find(Utf8(L"结果："), text.size()), std::string::npos);
}

TEST_F(Unattended, ExitCodesSayHowItWent)
{
    struct Case {
        const char* what;
        // Changes the shared registry record or package folder just before the run. What one case
        // does is still in force in the next.
        std::function<void()> prepare;
        DWORD exitCode;
        std::wstring logSays;
    };
    const DWORD number = 7;
    // The order matters. The second case has to repair the record that the first one spoiled, and
    // it deletes the package folder for good. The last case therefore runs with no forms either,
    // and still has to report the missing installation.
    const Case cases[] = {
        {"wrong type", [&] { record.SetAppPath(REG_DWORD, &number, sizeof number); }, kRecordUnreadable,
         L"升级失败：Invalid data type for 'AppPath'（退出代码 2）"},
        {"no forms",
         [&] {
             // Without a readable folder in the record the run would end with kRecordUnreadable
             // again and would not get as far as looking for forms.
             record.SetAppPath(bench.hostDir);
             RemoveTree(bench.sourceDir);
         },
         kNoForms, L"没有找到表格文件，没有安装任何表格（退出代码 4）"},
        {"not installed", [] { RemoveInstallationRecord(); }, kNotInstalled, L"没有安装 Tarvenzo3.0（退出代码 1）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // A fresh log means that the expected text can come only from this case's run.
        DeleteFileW(log.c_str());
        EXPECT_EQ(RunSilently(L"/S /LOG=" + log), c.exitCode);
        EXPECT_TRUE(Contains(Log(), c.logSays)) << Log();
        EXPECT_EQ(FolderListing(bench.systemDir), L"");
    }
}

TEST_F(Unattended, ATargetHeldOpenIsReportedAndTheOthersInstalled)
{
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    // A share mode of 0 refuses other opens of the file while this handle lives, so the program
    // can neither read nor replace the old form.
    UniqueFile inUse(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(inUse);
    // Held by another program and nothing else wrong: deployment tools try again later.
    EXPECT_EQ(RunSilently(L"/S /LOG=" + log), kRetryLater);
    // The handle has to go before the checks, since it would shut out the test's own read as well.
    inUse.reset();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
    // The full listing also shows that no temporary file of the failed replacement is left.
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf 钢筋安装工程检验批.tqf");
    const std::string text = Log();
    EXPECT_TRUE(Contains(text, L"未能安装：a.tqf：")) << text;
    // Stricter than the check before it: the entry must also give the reason and say that another
    // program is the holder.
    EXPECT_TRUE(Contains(text, L"未能安装：a.tqf：正被其他程序使用（另一个程序）：")) << text;
    EXPECT_TRUE(Contains(text, L"已安装 1 个，1 个未能安装，其中 0 个已是最新（退出代码 1618）")) << text;
}

TEST_F(Unattended, DirTakesThePlaceOfTheRegistryAndQuotedPathsWork)
{
    TempFolder elsewhere(bench.root.Path());
    // The space and the Chinese characters make the path depend on correct quoting and on
    // wide-character handling.
    const std::wstring host = elsewhere / L"主机 目录";
    MakeFolder(host);
    MakeFolder(host + L"\\System");
    const std::wstring logFolder = bench.root / L"日志 目录";
    MakeFolder(logFolder);
    const std::wstring quotedLog = logFolder + L"\\升级.log";
    // Two ways of quoting are mixed on purpose: the log has quotes round the path alone, while
    // /DIR has them round the whole argument. Both paths contain a space, so a split at that space
    // would lose part of the path.
    EXPECT_EQ(RunSilently(L"/S /LOG=\"" + quotedLog + L"\" \"/DIR=" + host + L"\""), kInstalled);
    EXPECT_EQ(ReadTextFile(host + L"\\System\\a.tqf"), "new a");
    // The record still names the bench's host, so an empty folder here shows that /DIR replaced
    // that target and did not merely add a second one.
    EXPECT_EQ(FolderListing(bench.systemDir), L"") << "the registry's folder is not used";
    EXPECT_TRUE(Contains(ReadTextFile(quotedLog), L"安装文件夹：" + host + L"（命令行 /DIR 指定）"));
}

TEST_F(Unattended, ABadCommandLineExitsSixSilentlyOrWithTheUsage)
{
    EXPECT_EQ(RunSilently(L"/S /X"), kBadCommandLine);
    // The / operator binds tighter than +, so the path is joined to the root first and the switch
    // is put in front afterwards. A log whose folder does not exist counts as a bad command line,
    // and the run stops before installing.
    EXPECT_EQ(RunSilently(L"/S /LOG=" + bench.root / L"no such folder\\upgrade.log"), kBadCommandLine);
    EXPECT_EQ(FolderListing(bench.systemDir), L"");

    // The same unknown switch without /S: now the usage is shown, and the process stays alive
    // until the box is answered.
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

// The form set id checked below depends on the names and the bytes of the fixture's two forms,
// since sha256sum prints a digest and a name for each file and the second sha256sum hashes those
// lines. Changing either form in the fixture means working the id out again.
TEST_F(Unattended, HelpListsTheSwitchesAndExitCodes)
{
    RunningProgram app(bench.program, L"/? /LOG=" + log);
    const MessageBoxSeen help = app.WaitForBox();
    EXPECT_EQ(help.caption, L"Quendrav");
    EXPECT_EQ(help.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(help.icon, BoxIcon::Information) << Name(help.icon);
    // The tab belongs to the search text: it separates a code from its meaning, so "7\t" is not
    // satisfied by a 7 that is followed by something else.
    for (const wchar_t* part : {L"/S", L"/CHECK", L"/LOG=", L"/DIR=", L"/?", L"退出代码", L"6\t命令行有误", L"7\t", L"1618\t"})
        EXPECT_NE(help.text.find(part), std::wstring::npos) << Utf8(part);
    // The program's version and the id of the forms beside it, for a detection rule:
    // `LC_ALL=C sha256sum -- *.tqf | sha256sum` over the two forms.
    EXPECT_NE(help.text.find(L"版本：3.0.1.0\n表格集：86aae35b0875b6256dd4fc97b8616f0e0b527b9109deeadafd9c1a740bff6422（2 个表格）"),
              std::wstring::npos)
        << Utf8(help.text);
    // Taken before the answer, because the box is gone afterwards.
    SaveScreenshot(help.window, L"help");
    app.Answer(help, IDOK);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    EXPECT_FALSE(Exists(log)) << "the help writes no log";
}

TEST_F(Unattended, WithoutSilentTheWindowRunsAndLogsAndTheExitCodeIsTheLastRuns)
{
    RunningProgram app(bench.program, L"/LOG=" + log);
    EXPECT_EQ(UpgradeInTheWindow(app).text, L"升级成功");
    EXPECT_TRUE(Contains(Log(), L"结果：升级成功")) << Log();
    // Posted and not sent, so the test goes straight on to wait for the exit and does not depend
    // on how the window handles the message.
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
}

TEST_F(Unattended, ClosingTheWindowBeforeAnyRunFinishedExitsFive)
{
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    app.ClickUpgrade();
    // Answering No ends the attempt before any form is copied. The click alone therefore does not
    // count as a finished run, and the exit code says so.
    app.Answer(app.WaitForBox(), IDNO);
    // The close must come after the declined attempt has wound up, or it would reach a window that
    // is still busy with it.
    app.WaitUntilIdle();
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), 5u);
}

TEST_F(Unattended, RelativePathsMeanTheFolderTheProgramWasStartedIn)
{
    // A start folder apart from both the program's folder and the package's folder, so a path
    // resolved against the wrong one shows up in the checks below.
    TempFolder startFolder(bench.root.Path());
    const std::wstring host = startFolder / L"主机";
    MakeFolder(host);
    MakeFolder(host + L"\\System");
    EXPECT_EQ(RunSilently(L"/S /LOG=rel.log /DIR=主机", startFolder.Path()), kInstalled);
    EXPECT_EQ(ReadTextFile(host + L"\\System\\a.tqf"), "new a");
    const std::string text = ReadTextFile(startFolder / L"rel.log");
    // The switch said just 主机; the log has to show the full path it was resolved to.
    EXPECT_TRUE(Contains(text, L"安装文件夹：" + host + L"（命令行 /DIR 指定）")) << text;
    EXPECT_EQ(LogEntries(text).size(), 1u) << text;
    EXPECT_FALSE(Exists(bench.sourceDir + L"\\rel.log")) << "nothing is written among the forms";
    EXPECT_FALSE(Exists(bench.appDir + L"\\rel.log"));
    EXPECT_EQ(FolderListing(bench.systemDir), L"") << "the registry's folder is not used";
}

// In the usual Windows splitting of a command line, a backslash right before a quote turns it into
// an ordinary character. A quoted folder ending in a backslash can then run on and take in the
// switches behind it. /DIR therefore comes first in one command line, with switches to lose, and
// last in the other.
TEST_F(Unattended, AQuotedFolderEndingInABackslashKeepsEverySwitch)
{
    const std::wstring folder = IncludeTrailingSeparator(bench.hostDir);
    for (const std::wstring& arguments :
         {L"/DIR=" + Quoted(folder) + L" /S /LOG=" + log, L"/LOG=" + log + L" /S /DIR=" + Quoted(folder)}) {
        SCOPED_TRACE(Utf8(arguments));
        DeleteFileW(log.c_str());
        // System is emptied for each order, so the second run has to install a.tqf itself and
        // cannot pass on the first run's copy.
        RemoveTree(bench.systemDir);
        MakeFolder(bench.systemDir);
        EXPECT_EQ(RunSilently(arguments), kInstalled);
        EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
        // The folder itself, shown with one backslash before "System".
        EXPECT_TRUE(Contains(Log(), L"安装文件夹：" + bench.hostDir + L"（命令行 /DIR 指定）")) << Log();
    }
    // A quote that stays unpaired is a bad command line, and /S still means nothing is shown.
    EXPECT_EQ(RunSilently(L"/DIR=" + Quoted(folder) + L"x /S"), kBadCommandLine);
}

TEST_F(Unattended, RunsStartedAtOnceShareOneLogEachEntryWhole)
{
    // A second package with a host of its own, so the two runs have nothing in common but the log.
    // The registry names the first bench's host, which is why the second run needs /DIR.
    Bench other;
    other.AddForm(L"a.tqf", "new a");
    // Both programs are started before either is waited for, so that their runs can overlap.
    std::vector<std::unique_ptr<RunningProgram>> runs;
    runs.push_back(std::make_unique<RunningProgram>(bench.program, L"/S /LOG=" + Quoted(log)));
    runs.push_back(std::make_unique<RunningProgram>(other.program, L"/S /LOG=" + Quoted(log) + L" /DIR=" + Quoted(other.hostDir)));
    for (const auto& run : runs) {
        bool showedAWindow = false;
        EXPECT_EQ(run->WaitForExit(showedAWindow), kInstalled);
        EXPECT_FALSE(showedAWindow);
    }
    const std::string text = Log();
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF====", 0), 0u) << "one byte-order mark, at the top";
    EXPECT_EQ(text.find("\xEF\xBB\xBF", 3), std::string::npos) << text;
    const std::vector<std::string> entries = LogEntries(text);
    // LogEntries splits at a blank line followed by a header, so two whole entries give exactly 2.
    // Fewer would mean that one was lost or that the two ran into each other.
    ASSERT_EQ(entries.size(), 2u) << text;
    for (const std::string& entry : entries) {
        // A header after a single line end is not a split point for LogEntries. It would stay
        // inside an entry, and this check catches it.
        EXPECT_EQ(entry.find("\n===="), std::string::npos) << entry;
        // The closing text has to be the very end of the entry. It is 24 bytes long in UTF-8, so
        // in an entry of 100 bytes its last occurrence must begin at 76.
        EXPECT_EQ(entry.size() - entry.rfind(Utf8(L"（退出代码 0）\r\n\r\n")), Utf8(L"（退出代码 0）\r\n\r\n").size())
            << entry;
    }
}

TEST_F(Unattended, ALogThatAnotherProgramAppendsToIsSharedNotRefused)
{
    // Another program appends to the same log and lets others read and append.
    UniqueFile other(CreateFileW(log.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other);
    // The literal is split after the mark because a hex escape takes in all the hex digits that
    // follow, and the "a" of "another" is one.
    const std::string theirs = "\xEF\xBB\xBF" "another computer's entry\r\n\r\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(other.get(), theirs.data(), static_cast<DWORD>(theirs.size()), &written, nullptr));
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(log)), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    const std::string more = "and another one\r\n";
    // The handle has append access without general write access, so Windows puts these bytes at
    // the current end of the file, after the entry the program has just added.
    EXPECT_TRUE(WriteFile(other.get(), more.data(), static_cast<DWORD>(more.size()), &written, nullptr));
    other.reset();
    const std::string text = Log();
    EXPECT_EQ(text.rfind(theirs, 0), 0u) << text;
    EXPECT_TRUE(Contains(text, L"结果：升级成功")) << text;
    // The program met a log that already had its mark, so it must not add one in the middle.
    EXPECT_EQ(text.find("\xEF\xBB\xBF", 3), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - more.size()), more);
}

TEST_F(Unattended, WithNobodyToConfirmARecordWithoutAFolderIsUnusable)
{
    // Started from a folder that has a System folder of its own, which must stay empty.
    TempFolder startFolder(bench.root.Path());
    MakeFolder(startFolder / L"System");
    for (const RecordWithoutAFolder& c : kRecordsWithoutAFolder) {
        SCOPED_TRACE(c.what);
        c.prepare(record);
        // Deleted once per case and not once per mode: the /S run and the /CHECK run both write to
        // this log, which is why two entries are expected below.
        DeleteFileW(log.c_str());
        for (const wchar_t* mode : {L"/S", L"/CHECK"}) {
            EXPECT_EQ(RunSilently(std::wstring(mode) + L" /LOG=" + Quoted(log), startFolder.Path()), kRecordUnreadable)
                << Utf8(mode);
        }
        EXPECT_TRUE(Contains(Log(), L"AppPath 为空或不存在")) << Log();
        EXPECT_EQ(LogEntries(Log()).size(), 2u);
        // If the missing folder were treated as an empty path, a relative "System" would lead
        // here, to the folder the program was started in.
        EXPECT_EQ(FolderListing(startFolder / L"System"), L"");
        EXPECT_EQ(FolderListing(bench.systemDir), L"");
    }
}

TEST_F(Unattended, ASecondRunChangesNothingThatIsAlreadyCurrent)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string before = FolderSnapshot(bench.systemDir);
    Sleep(1100); // a rewrite would now show in the times
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(log)), kInstalled);
    EXPECT_EQ(FolderSnapshot(bench.systemDir), before);
    EXPECT_TRUE(Contains(Log(), L"已是最新：a.tqf\r\n")) << Log();
    EXPECT_TRUE(Contains(Log(), L"升级成功，共 2 个表格，已安装 2 个，0 个未能安装，其中 2 个已是最新（退出代码 0）"))
        << Log();

    // A current form that the host has open for reading counts as installed; a
    // different one held the same way still cannot be replaced.
    bench.AddForm(L"a.tqf", "newer a");
    const std::wstring current = bench.Installed(L"钢筋安装工程检验批.tqf");
    UniqueFile readingCurrent(CreateFileW(current.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    UniqueFile readingOld(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Both handles let others read but not write or delete. The program can still compare the
    // forms, and a replacement is what fails.
    ASSERT_TRUE(readingCurrent && readingOld);
    DeleteFileW(log.c_str());
    // The package's a.tqf is now "newer a" while the installed one is "new a", so that form needs
    // replacing and is held. The other is held too, but it is current and causes no failure.
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(log)), kRetryLater);
    EXPECT_TRUE(Contains(Log(), L"已是最新：钢筋安装工程检验批.tqf\r\n")) << Log();
    EXPECT_TRUE(Contains(Log(), L"未能安装：a.tqf：")) << Log();
    readingOld.reset();
    // The content of the first run: the refused replacement left the old form whole.
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf 钢筋安装工程检验批.tqf");
}

TEST_F(Unattended, CheckSaysWhetherEveryFormIsCurrentAndWritesNothing)
{
    // The second form is current throughout, so a.tqf alone decides each exit code.
    WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "new b");
    struct Case {
        const char* what;
        std::string target; // a.tqf in the System folder; "<missing>": none
        DWORD exitCode;
        std::wstring logLine;
    };
    // "new b" has the same five bytes in length as "new a", so a check by size would miss it; the
    // other two differ by one byte in length. The held form differs as well, but it cannot be
    // read, so the answer is to try again and not that an upgrade is needed.
    const Case cases[] = {
        {"current", "new a", kInstalled, L"已是最新：a.tqf\r\n"},
        {"missing", "<missing>", kNeedsUpgrade, L"需要升级：a.tqf\r\n"},
        {"one byte changed at its end", "new b", kNeedsUpgrade, L"需要升级：a.tqf\r\n"},
        {"longer", "new a!", kNeedsUpgrade, L"需要升级：a.tqf\r\n"},
        {"shorter", "new ", kNeedsUpgrade, L"需要升级：a.tqf\r\n"},
        {"held", "held", kRetryLater, L"无法检查：a.tqf：正被其他程序使用："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(bench.Installed(L"a.tqf").c_str());
        if (c.target != "<missing>")
            WriteTextFile(bench.Installed(L"a.tqf"), c.target);
        const std::string before = FolderSnapshot(bench.systemDir);
        // Stays empty except in the held case, where it blocks the file for the length of the run.
        UniqueFile held;
        if (c.target == "held")
            held.reset(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        DeleteFileW(log.c_str());
        EXPECT_EQ(RunSilently(L"/CHECK /LOG=" + Quoted(log)), c.exitCode);
        held.reset();
        EXPECT_EQ(FolderSnapshot(bench.systemDir), before);
        EXPECT_TRUE(Contains(Log(), c.logLine)) << Log();
        EXPECT_TRUE(Contains(Log(), L"已是最新：钢筋安装工程检验批.tqf\r\n")) << Log();
    }
    // Without /S too, nothing is shown; a leftover of a cut-off run stays.
    WriteTextFile(bench.Installed(L"~fu00001F2C0003.tmp"), "half a form");
    const std::string before = FolderSnapshot(bench.systemDir);
    // The last case left "held" in a.tqf, so an upgrade is still needed, and the exit code has to
    // say so without a log.
    EXPECT_EQ(RunSilently(L"/CHECK"), kNeedsUpgrade);
    EXPECT_EQ(FolderSnapshot(bench.systemDir), before);
}

TEST_F(Unattended, UpgradeOpensTheWindowAndStartsItsRunAsAClickWould)
{
    // How the window's run goes on in the program started with an
    // administrator's rights: the same boxes, with no second click.
    RunningProgram app(bench.program, L"/UPGRADE /LOG=" + Quoted(log));
    app.WaitForMainWindow();
    // No click was made: the box has to come from the switch alone.
    const MessageBoxSeen confirmation = app.WaitForBox();
    EXPECT_EQ(confirmation.text, L"要将升级表格复制到\"" + bench.systemDir + L"\"中吗？");
    app.Answer(confirmation, IDYES);
    const MessageBoxSeen closing = app.WaitForBox();
    EXPECT_EQ(closing.text, L"升级成功");
    app.Answer(closing, IDOK);
    app.WaitUntilIdle();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(CloseWindow(app), kInstalled);
}

TEST_F(Unattended, CopiesOfTheFormsInTheUsersVirtualStoreAreNamedNotTouched)
{
    // A host under Program Files, and where Windows puts a virtualized
    // program's writes to its System for this account.
    const auto folder = [](int id) {
        // The shell function writes a terminated string into a buffer of MAX_PATH characters. The
        // string is then cut at the terminator, since the unused rest would end up in the middle
        // of the joined paths.
        std::wstring path(MAX_PATH, L'\0');
        EXPECT_EQ(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path.data()), S_OK);
        path.resize(wcslen(path.c_str()));
        return path;
    };
    const TempFolder host(folder(CSIDL_PROGRAM_FILES));
    const std::wstring system = host / L"System";
    MakeFolder(system);
    record.SetAppPath(host.Path());
    const std::wstring virtualStore = folder(CSIDL_LOCAL_APPDATA) + L"\\VirtualStore";
    // Dropping three characters removes the drive, as in "C:\". From "C:\Program Files\x\System"
    // comes "VirtualStore\Program Files\x\System" under the account's local data folder.
    const std::wstring store = virtualStore + L"\\" + system.substr(3);
    // Creates the missing parent folders too. The call reports success just for a folder it made,
    // so one that existed already would stop the test.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, store.c_str(), nullptr), ERROR_SUCCESS);
    WriteTextFile(store + L"\\a.tqf", "old a");
    const std::wstring named = L"本用户的 VirtualStore 中有这些表格的旧副本（" + store + L"）：a.tqf。";

    // The host's own System is still empty. The old copy in the store must be named, but it does
    // not count as an installed form.
    EXPECT_EQ(RunSilently(L"/CHECK /LOG=" + Quoted(log)), kNeedsUpgrade);
    EXPECT_TRUE(Contains(Log(), named)) << Log();
    DeleteFileW(log.c_str());
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(log)), kInstalled);
    EXPECT_TRUE(Contains(Log(), named)) << Log();
    EXPECT_EQ(ReadTextFile(store + L"\\a.tqf"), "old a") << "named, never changed";
    EXPECT_EQ(ReadTextFile(system + L"\\a.tqf"), "new a");
    {
        RunningProgram app(bench.program);
        // The forms are current by now, so this run has nothing to replace, and its closing box
        // still has to name the old copy after the success line.
        const MessageBoxSeen closing = UpgradeInTheWindow(app);
        EXPECT_EQ(closing.text.rfind(L"升级成功\n\n", 0), 0u) << Utf8(closing.text);
        EXPECT_NE(closing.text.find(named), std::wstring::npos) << Utf8(closing.text);
    }
    RemoveTree(virtualStore);
}
