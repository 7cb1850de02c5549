// Deployment as administrators' tools do it: the record of the installed forms
// that their detection rules read, the retry code, a program started where
// nobody can see it, and an installation record that outlived its host.
#include "system/Handles.h"
#include "system/Path.h"
#include "tests/e2e/UnattendedBench.h"
#include "upgrade/FormSet.h"

#include <optional>

namespace {

// `LC_ALL=C sha256sum -- *.tqf | sha256sum` over the two forms every test starts with.
constexpr wchar_t kTwoFormsId[] = L"86aae35b0875b6256dd4fc97b8616f0e0b527b9109deeadafd9c1a740bff6422";

void RemoveRecordOfInstalledForms()
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0", 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, &opened),
              ERROR_SUCCESS);
    const UniqueKey installation(opened);
    RegDeleteTreeW(installation.get(), L"FormUpgrade");
    ASSERT_FALSE(KeyExists(kRecordKey, KEY_WOW64_32KEY));
}

std::wstring ComputerNameForTest()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1]{};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    return name;
}

std::wstring UserNameForTest()
{
    wchar_t name[256]{};
    DWORD size = 256;
    GetUserNameW(name, &size);
    return name;
}

// The id of the named forms as they lie in the host's "System" folder.
std::wstring IdOfInstalled(const Bench& bench, std::vector<std::wstring> names)
{
    return FormSetIdOf(FormList{bench.systemDir, std::move(names)}).id;
}

bool HasTemporaryCopy(const std::wstring& folder)
{
    return FolderListing(folder).find(L"~fu") != std::wstring::npos;
}

UniqueFile HoldUnshared(const std::wstring& path)
{
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class Deployment : public UnattendedBench {
protected:
    const std::vector<std::wstring> twoForms{L"a.tqf", L"钢筋安装工程检验批.tqf"};
    const std::vector<std::wstring> threeForms{L"a.tqf", L"b.tqf", L"钢筋安装工程检验批.tqf"};

    // b.tqf's older copy, held by another program: a run told to wait for it
    // (/WAIT) is still at work once it has installed the others.
    UniqueFile HoldAnOlderB()
    {
        WriteTextFile(bench.Installed(L"b.tqf"), "old b");
        return HoldUnshared(bench.Installed(L"b.tqf"));
    }
    // Until a run has installed these bytes as a.tqf, and waits for b.tqf.
    void WaitUntilTheRunIsAtB(const std::string& installedA)
    {
        WaitUntil("a.tqf installed", [&] { return ReadTextFile(bench.Installed(L"a.tqf")) == installedA; });
    }

    // The rule every detection rule relies on: a FormSet present names the
    // bytes in "System", for one of the sets a run could have installed.
    void ExpectNoFormSetThatSystemContradicts()
    {
        const auto formSet = ReadRecord(L"FormSet");
        if (!formSet)
            return;
        EXPECT_TRUE(formSet->text == IdOfInstalled(bench, twoForms) || formSet->text == IdOfInstalled(bench, threeForms))
            << "FormSet " << Utf8(formSet->text) << " claims forms that are not in System";
    }

    std::wstring LogSwitch() const { return L"/LOG=" + Quoted(log); }

    // The whole record, as a completed run writes it for the two forms.
    void ExpectCompleteRecord()
    {
        const auto formSet = ReadRecord(L"FormSet");
        ASSERT_TRUE(formSet);
        EXPECT_EQ(formSet->type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(formSet->text, kTwoFormsId);
        const auto forms = ReadRecord(L"Forms");
        ASSERT_TRUE(forms);
        EXPECT_EQ(forms->type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(forms->number, 2u);
        const auto installed = ReadRecord(L"Installed");
        ASSERT_TRUE(installed);
        SYSTEMTIME now{};
        GetSystemTime(&now);
        wchar_t year[8]{};
        wsprintfW(year, L"%04u-", now.wYear);
        EXPECT_EQ(installed->text.size(), 20u) << Utf8(installed->text);
        EXPECT_EQ(installed->text.rfind(year, 0), 0u) << Utf8(installed->text);
        EXPECT_EQ(installed->text[10], L'T');
        EXPECT_EQ(installed->text.back(), L'Z');
        const auto version = ReadRecord(L"Version");
        ASSERT_TRUE(version);
        EXPECT_EQ(version->text, L"3.0.1.0");
        EXPECT_FALSE(KeyExists(kRecordKey, KEY_WOW64_64KEY)) << "the record is in the 32-bit view only";
    }
};

} // namespace

TEST_F(Deployment, ACompleteSilentRunRecordsTheFormSetAndLogsWhoRanIt)
{
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch()), kInstalled);
    ExpectCompleteRecord();
    const std::string text = Log();
    EXPECT_TRUE(Contains(text, std::wstring(L"FormSet = ") + kTwoFormsId)) << text;
    EXPECT_TRUE(Contains(text, L"计算机：" + ComputerNameForTest())) << text;
    EXPECT_TRUE(Contains(text, L"账户：")) << text;
    EXPECT_TRUE(Contains(text, L"\\" + UserNameForTest() + L"\r\n")) << text;
    // The local time with its offset from UTC: "==== 2026-12-15 16:30:00 +08:00  新表格升级".
    const std::size_t offsetAt = text.find("====") + 5 + 20;
    EXPECT_TRUE(text[offsetAt] == '+' || text[offsetAt] == '-') << text;
    EXPECT_EQ(text[offsetAt + 3], ':') << text;
}

// A package an administrator copied onto a share may carry forms Windows marks
// hidden or system (a synchronising tool's, a user's). The program leaves them
// out of the run and of the id alike, so the id the help shows for a detection
// rule is the one the run records.
TEST_F(Deployment, TheHelpsIdIsTheRecordedOneWhereAFormIsHiddenOrSystem)
{
    for (const auto& [name, attribute] : {std::pair{L"hidden.tqf", FILE_ATTRIBUTE_HIDDEN},
                                          std::pair{L"system.tqf", FILE_ATTRIBUTE_SYSTEM}}) {
        const std::wstring form = bench.AddForm(name, "left out");
        ASSERT_TRUE(SetFileAttributesW(form.c_str(), attribute)) << Utf8(name);
    }
    {
        RunningProgram app(bench.program, L"/?");
        const MessageBoxSeen help = app.WaitForBox();
        EXPECT_NE(help.text.find(std::wstring(L"表格集：") + kTwoFormsId + L"（2 个表格）"), std::wstring::npos)
            << Utf8(help.text);
        app.Answer(help, IDOK);
        bool showedAWindow = false;
        EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    }
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    ExpectCompleteRecord();
    EXPECT_FALSE(Exists(bench.Installed(L"hidden.tqf")));
    EXPECT_FALSE(Exists(bench.Installed(L"system.tqf")));
}

TEST_F(Deployment, ACompleteWindowRunRecordsTheFormSetAndACheckNothing)
{
    {
        RunningProgram app(bench.program);
        EXPECT_EQ(UpgradeInTheWindow(app).text, L"升级成功");
    }
    ExpectCompleteRecord();

    // A check reads, and writes no record, whatever it finds.
    RemoveRecordOfInstalledForms();
    EXPECT_EQ(RunSilently(L"/CHECK"), kInstalled);
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    EXPECT_EQ(RunSilently(L"/CHECK"), kNeedsUpgrade);
    EXPECT_FALSE(KeyExists(kRecordKey, KEY_WOW64_32KEY));
}

TEST_F(Deployment, OnlyFormsHeldByAnotherProgramGiveTheRetryCodeAndARunThatChangedNothingLeavesTheRecord)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const auto formSet = RecordText(L"FormSet");
    ASSERT_TRUE(formSet);

    bench.AddForm(L"a.tqf", "newer a");
    UniqueFile held(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch()), kRetryLater);
    // Its only change held, the run changed nothing: System still holds the
    // set the record names, and the record stays.
    EXPECT_EQ(RecordText(L"FormSet"), formSet);
    EXPECT_TRUE(ReadRecord(L"Forms")) << "the rest of the record stays";
    const std::string text = Log();
    EXPECT_TRUE(Contains(text, L"未能安装：a.tqf：正被其他程序使用（另一个程序）：")) << text;
    EXPECT_TRUE(Contains(text, L"（退出代码 1618）")) << text;
    EXPECT_FALSE(Contains(text, L"中删除 FormSet")) << text;

    // The same in the window: its exit code is the last run's.
    {
        RunningProgram app(bench.program);
        app.WaitForMainWindow();
        app.ClickUpgrade();
        app.Answer(app.WaitForBox(), IDYES);
        app.Answer(app.WaitForBox(), IDCANCEL); // the box that offers to retry the held form
        const MessageBoxSeen report = app.WaitForBox();
        EXPECT_EQ(report.icon, BoxIcon::Warning) << Name(report.icon);
        app.Answer(report, IDOK);
        app.WaitUntilIdle();
        PostMessageW(app.Main(), WM_CLOSE, 0, 0);
        bool showedAWindow = false;
        EXPECT_EQ(app.WaitForExit(showedAWindow), kRetryLater);
    }

    // A held form and one that fails for another reason: a folder stands where it goes.
    bench.AddForm(L"c.tqf", "new c");
    MakeFolder(bench.Installed(L"c.tqf"));
    EXPECT_EQ(RunSilently(L"/S"), kSomeFailed);
    held.reset();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
}

TEST_F(Deployment, AnInstallationWhoseFoldersAreGoneIsNotInstalledAndNothingIsCreated)
{
    struct Case {
        const char* what;
        std::wstring removed;
    };
    for (const Case& c : {Case{"System folder gone", bench.systemDir}, Case{"installation folder gone", bench.hostDir}}) {
        SCOPED_TRACE(c.what);
        RemoveTree(c.removed);
        for (const wchar_t* mode : {L"/S", L"/CHECK"}) {
            SCOPED_TRACE(Utf8(mode));
            DeleteFileW(log.c_str());
            EXPECT_EQ(RunSilently(std::wstring(mode) + L" " + LogSwitch()), kNotInstalled);
            EXPECT_TRUE(Contains(Log(), L"找不到文件夹：" + c.removed + L"\r\n")) << Log();
            EXPECT_TRUE(Contains(Log(), L"没有安装 Tarvenzo3.0（退出代码 1）")) << Log();
            EXPECT_FALSE(Exists(bench.systemDir));
            EXPECT_FALSE(KeyExists(kRecordKey, KEY_WOW64_32KEY));
        }
    }
    // A folder given on the command line counts the same way.
    EXPECT_EQ(RunSilently(L"/S /DIR=\"" + bench.root / L"no such host" + L"\""), kNotInstalled);
    EXPECT_FALSE(Exists(bench.root / L"no such host"));
    // An uninstall where the host is gone has nothing left to undo: done.
    DeleteFileW(log.c_str());
    EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kInstalled);
    EXPECT_TRUE(Contains(Log(), L"没有安装 Tarvenzo3.0，没有可撤销的升级（退出代码 0）")) << Log();
    RemoveInstallationRecord();
    EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kInstalled) << "nor without its record";
}

TEST_F(Deployment, AnExpandableRecordIsExpanded)
{
    SetEnvironmentVariableW(L"FORMTEST_HOST_ROOT", bench.root.Path().c_str());
    record.SetAppPath(L"%FORMTEST_HOST_ROOT%\\host", REG_EXPAND_SZ);
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch()), kInstalled);
    SetEnvironmentVariableW(L"FORMTEST_HOST_ROOT", nullptr);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_TRUE(Contains(Log(), L"安装文件夹：" + bench.hostDir + L"（注册表")) << Log();
}

TEST_F(Deployment, EverySilentSpellingIsSilent)
{
    for (const wchar_t* spelling : {L"/SILENT", L"/VERYSILENT", L"-quiet", L"/Q", L"/qn"}) {
        SCOPED_TRACE(Utf8(spelling));
        RemoveTree(bench.systemDir);
        MakeFolder(bench.systemDir);
        EXPECT_EQ(RunSilently(spelling), kInstalled);
        EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    }
}

TEST_F(Deployment, WhereNobodyCanSeeAWindowItRunsAsSilentAndEndsByItself)
{
    // A window station of its own, as a service's or SYSTEM's in session 0: not visible.
    const HWINSTA ours = GetProcessWindowStation();
    const HWINSTA station = CreateWindowStationW(L"FormTestStation", 0, WINSTA_ALL_ACCESS, nullptr);
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(SetProcessWindowStation(station));
    const HDESK desktop = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(ours);
    ASSERT_NE(desktop, nullptr);
    const std::wstring unseen = L"FormTestStation\\Default";

    EXPECT_EQ(RunSilently(LogSwitch(), L"", unseen), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_TRUE(Contains(Log(), L"无人能看到窗口")) << Log();
    EXPECT_EQ(RunSilently(L"/X", L"", unseen), kBadCommandLine) << "no usage box waits for an answer";
    EXPECT_EQ(RunSilently(L"/?", L"", unseen), kInstalled);
    CloseDesktop(desktop);
    CloseWindowStation(station);
}

TEST_F(Deployment, WordsInsideAQuotedValueAreNeverSwitches)
{
    // " -s " inside the log's quoted name: the window, not a silent run.
    const std::wstring logWithS = bench.root / L"run -s x.log";
    RunningProgram app(bench.program, L"/LOG=\"" + logWithS + L"\"");
    app.WaitForMainWindow();
    PostMessageW(app.Main(), WM_CLOSE, 0, 0);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kNoRunFinished);
    EXPECT_EQ(FolderListing(bench.systemDir), L"");
}

TEST_F(Deployment, AFolderGivenWithATrailingBackslashShowsOneBackslash)
{
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch() + L" /DIR=\"" + bench.hostDir + L"\\\""), kInstalled);
    EXPECT_TRUE(Contains(Log(), L"目标文件夹：" + bench.hostDir + L"\\System\r\n")) << Log();
    RunningProgram app(bench.program, L"/DIR=\"" + bench.hostDir + L"\\\"");
    app.WaitForMainWindow();
    app.ClickUpgrade();
    const MessageBoxSeen confirm = app.WaitForBox();
    EXPECT_EQ(confirm.text, L"要将升级表格复制到\"" + bench.hostDir + L"\\System\"中吗？");
    app.Answer(confirm, IDNO);
    app.WaitUntilIdle();
}

TEST_F(Deployment, ACheckWaitsForAFormHeldForAMoment)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    UniqueFile held(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    RunningProgram app(bench.program, L"/CHECK");
    Sleep(800);
    held.reset();
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
}

TEST_F(Deployment, ARunOnAnotherFolderLeavesTheRecordAloneAndMakesNoKey)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    ASSERT_EQ(ReadRecord(L"FormSet")->text, kTwoFormsId);

    bench.AddForm(L"a.tqf", "newer a");
    TempFolder other(bench.root.Path());
    MakeFolder(other / L"System");
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch() + L" /DIR=" + Quoted(other.Path())), kInstalled);
    EXPECT_EQ(ReadTextFile(other / L"System\\a.tqf"), "newer a");
    EXPECT_EQ(ReadRecord(L"FormSet")->text, kTwoFormsId) << "the registered host received nothing";
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_FALSE(Contains(Log(), L"安装记录")) << Log();

    // The registered folder itself, however it is spelled, keeps its record.
    std::wstring spelled = bench.hostDir + L"\\";
    CharUpperBuffW(spelled.data(), static_cast<DWORD>(spelled.size()));
    EXPECT_EQ(RunSilently(L"/S /DIR=" + Quoted(spelled + L"\\")), kInstalled);
    EXPECT_EQ(ReadRecord(L"FormSet")->text, IdOfInstalled(bench, twoForms));
    EXPECT_NE(ReadRecord(L"FormSet")->text, kTwoFormsId);

    // Without the host, a run on a given folder makes no key at all.
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &software), ERROR_SUCCESS);
    const UniqueKey softwareKey(software);
    RegDeleteTreeW(softwareKey.get(), L"QuendravTech");
    RegDeleteKeyW(softwareKey.get(), L"QuendravTech");
    ASSERT_FALSE(KeyExists(L"SOFTWARE\\QuendravTech", KEY_WOW64_32KEY));
    bench.AddForm(L"a.tqf", "newest a");
    EXPECT_EQ(RunSilently(L"/S /DIR=" + Quoted(other.Path())), kInstalled);
    EXPECT_EQ(ReadTextFile(other / L"System\\a.tqf"), "newest a");
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\QuendravTech", KEY_WOW64_32KEY));
    EXPECT_EQ(RunSilently(L"/S"), kNotInstalled) << "the computer still has no host";
}

TEST_F(Deployment, ARunKilledMidwayLeavesNoFormSetThatSystemContradicts)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    ASSERT_EQ(ReadRecord(L"FormSet")->text, kTwoFormsId);

    // The next set: a changed small form, and a large one whose old copy another
    // program holds, so the run is still at it when it is killed.
    bench.AddForm(L"a.tqf", "newer a");
    bench.AddForm(L"b.tqf", std::string(8 << 20, 'b'));
    UniqueFile held = HoldAnOlderB();
    ASSERT_TRUE(held);
    {
        RunningProgram app(bench.program, L"/S /WAIT=60");
        WaitUntilTheRunIsAtB("newer a");
        ASSERT_TRUE(TerminateProcess(app.Process(), 9));
        WaitForSingleObject(app.Process(), 10000);
        DWORD exitCode = 0;
        GetExitCodeProcess(app.Process(), &exitCode);
        ASSERT_EQ(exitCode, 9u) << "killed, not finished";
    }
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "newer a") << "the small form was replaced first";
    ExpectNoFormSetThatSystemContradicts();
    EXPECT_FALSE(ReadRecord(L"FormSet"));

    held.reset();
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadRecord(L"FormSet")->text, IdOfInstalled(bench, threeForms));
    EXPECT_FALSE(HasTemporaryCopy(bench.systemDir));
}

TEST_F(Deployment, ThePackageChangedDuringARunIsRecordedAsItWasInstalled)
{
    bench.AddForm(L"b.tqf", "new b");
    UniqueFile held = HoldAnOlderB();
    ASSERT_TRUE(held);
    RunningProgram app(bench.program, L"/S /WAIT=60");
    // a.tqf is installed; b.tqf waits for its holder. The share is updated now.
    WaitUntilTheRunIsAtB("new a");
    bench.AddForm(L"a.tqf", "a from the updated share");
    held.reset();
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    const auto formSet = ReadRecord(L"FormSet");
    ASSERT_TRUE(formSet);
    EXPECT_EQ(formSet->text, IdOfInstalled(bench, threeForms)) << "the id of the bytes in System";
    EXPECT_EQ(RunSilently(L"/CHECK"), kNeedsUpgrade) << "the package itself has moved on";
}

TEST_F(Deployment, AFolderInAFormsPlaceFailsForGoodWhileAnotherProgramReadsItsSource)
{
    MakeFolder(bench.Installed(L"a.tqf"));
    // Another computer copying from the same share reads the form, sharing reading only.
    UniqueFile reader(CreateFileW((bench.sourceDir + L"\\a.tqf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch()), kSomeFailed);
    EXPECT_FALSE(Contains(Log(), L"正被其他程序使用")) << Log();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
}

TEST_F(Deployment, AnUnpairedQuoteIsABadCommandLineAndInstallsNothing)
{
    EXPECT_EQ(RunSilently(L"/S /DIR=\"" + bench.hostDir + L" " + LogSwitch()), kBadCommandLine);
    EXPECT_EQ(FolderListing(bench.systemDir), L"");
    EXPECT_FALSE(Exists(log));
}

TEST_F(Deployment, AFolderThatCannotBeReachedIsAFailureNotAMissingHost)
{
    // A network path that does not answer: not "gone", so not "not installed".
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch() + L" /DIR=\\\\formtest-nohost\\share\\Tarvenzo"), kSomeFailed);
    EXPECT_TRUE(Contains(Log(), L"无法访问文件夹：\\\\formtest-nohost\\share\\Tarvenzo：")) << Log();
    EXPECT_TRUE(Contains(Log(), L"（退出代码 3）")) << Log();
}

TEST_F(Deployment, ASilentRunWithoutALogKeepsItsEntryOnTheComputer)
{
    wchar_t windows[MAX_PATH]{};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring logs = std::wstring(windows) + L"\\Logs";
    const std::wstring local = logs + L"\\FormUpgrade.log", old = logs + L"\\FormUpgrade.old.log";
    const auto clear = [&] {
        RemoveTree(local);
        RemoveTree(old);
    };
    clear();
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_TRUE(Contains(ReadTextFile(local), L"表格来源文件夹：" + bench.sourceDir)) << ReadTextFile(local);
    EXPECT_TRUE(Contains(ReadTextFile(local), L"（退出代码 0）")) << ReadTextFile(local);

    // With /LOG the entry goes there only; a check writes nothing unless /LOG asks.
    const std::string before = ReadTextFile(local);
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch()), kInstalled);
    EXPECT_EQ(RunSilently(L"/CHECK"), kInstalled);
    EXPECT_EQ(ReadTextFile(local), before);
    EXPECT_TRUE(Contains(Log(), L"（退出代码 0）"));

    // Over 1 MiB as a run starts: moved aside, replacing an older one, and begun anew.
    WriteTextFile(old, "the oldest");
    const std::string large(1024 * 1024 + 1, 'x');
    WriteTextFile(local, large);
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(old), large);
    EXPECT_EQ(ReadTextFile(local).rfind("\xEF\xBB\xBF====", 0), 0u) << "a new log, with its mark";

    // Neither the Windows folder's log nor the temporary folder's can be written:
    // the run is the same run.
    clear();
    MakeFolder(local);
    TempFolder temporary(bench.root.Path());
    MakeFolder(temporary / L"FormUpgrade.log");
    bench.AddForm(L"a.tqf", "newer a");
    const ScopedVariable tmp(L"TMP", temporary.Path()), temp(L"TEMP", temporary.Path());
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "newer a");
    clear();
}

TEST_F(Deployment, ALogNamedByTheCommandLineIsMovedAsideOnceLarge)
{
    const std::string large(16 * 1024 * 1024 + 1, 'x');
    struct Case {
        std::wstring name, old;
    };
    for (const Case& c : {Case{L"runs.log", L"runs.old.log"}, Case{L"runs", L"runs.old"}}) {
        SCOPED_TRACE(Utf8(c.name));
        const std::wstring named = bench.root / c.name, old = bench.root / c.old;
        WriteTextFile(old, "the oldest");
        WriteTextFile(named, large);
        EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(named)), kInstalled);
        EXPECT_EQ(ReadTextFile(old), large) << "moved aside, replacing the older one";
        EXPECT_EQ(ReadTextFile(named).rfind("\xEF\xBB\xBF====", 0), 0u) << "a new log, with its mark";
    }
    // A program that reads the log without sharing its deletion keeps it in
    // place: the entry still goes in, and the move waits for a later run.
    const std::wstring named = bench.root / L"held.log", old = bench.root / L"held.old.log";
    WriteTextFile(named, large);
    {
        const UniqueFile reader(CreateFileW(named.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(named)), kInstalled);
    }
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Contains(ReadTextFile(named).substr(large.size()), L"（退出代码 0）"));
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(named)), kInstalled);
    const std::string moved = ReadTextFile(old);
    EXPECT_EQ(moved.rfind(large, 0), 0u) << "moved aside by the next run, with the held run's entry";
    EXPECT_TRUE(Contains(moved.substr(large.size()), L"（退出代码 0）"));
    EXPECT_EQ(ReadTextFile(named).rfind("\xEF\xBB\xBF====", 0), 0u);
}

TEST_F(Deployment, ARefusedCommandLineAndSwitchesThatChangeNothingAreInTheComputersLog)
{
    wchar_t windows[MAX_PATH]{};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring local = std::wstring(windows) + L"\\Logs\\FormUpgrade.log";
    RemoveTree(local);
    // Whatever the exit code, the computer keeps why nothing ran.
    EXPECT_EQ(RunSilently(L"/S /BOGUS"), kBadCommandLine);
    EXPECT_TRUE(Contains(ReadTextFile(local), L"结果：命令行有误，没有执行任何操作：无法识别的开关：/BOGUS（退出代码 6）"))
        << ReadTextFile(local);
    EXPECT_TRUE(Contains(ReadTextFile(local), L"/S /BOGUS\r\n")) << "the line as given";
    EXPECT_FALSE(Exists(bench.Installed(L"a.tqf"))) << "nothing ran";

    // Inno Setup's silent line, pasted by habit: it installs, and names what it ignored.
    EXPECT_EQ(RunSilently(L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- " + LogSwitch()), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_TRUE(Contains(Log(), L"已忽略的开关（对本程序没有作用）：/SUPPRESSMSGBOXES /NORESTART /SP-\r\n")) << Log();
    RemoveTree(local);
}

TEST_F(Deployment, AHostInADrivesRootIsNamedAsOneAndSystemFollowsOneBackslash)
{
    // S: is a drive of the test bench's own, a host installed in its root.
    MakeFolder(L"S:\\System");
    const auto cleanUp = [] {
        RemoveTree(L"S:\\System");
        RemoveTree(L"S:\\表格升级备份");
    };
    for (const wchar_t* folder : {L"S:\\", L"\\\\?\\S:\\"}) {
        SCOPED_TRACE(Utf8(folder));
        WriteTextFile(L"S:\\System\\a.tqf", "old a");
        DeleteFileW(log.c_str());
        EXPECT_EQ(RunSilently(L"/S " + Quoted(std::wstring(L"/DIR=") + folder) + L" " + LogSwitch()), kInstalled)
            << Log();
        EXPECT_EQ(ReadTextFile(L"S:\\System\\a.tqf"), "new a");
        EXPECT_TRUE(Contains(Log(), L"目标文件夹：" + std::wstring(folder) + L"System\r\n")) << Log();
    }
    cleanUp();

    // An AppPath that ends in a backslash: "System" follows one backslash, as the box says it.
    record.SetAppPath(bench.hostDir + L"\\");
    DeleteFileW(log.c_str());
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch()), kInstalled);
    EXPECT_TRUE(Contains(Log(), L"目标文件夹：" + bench.hostDir + L"\\System\r\n")) << Log();
}
