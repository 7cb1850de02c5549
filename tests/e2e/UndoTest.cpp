// Undoing the last upgrade: every replaced form put back byte for byte, every
// added form removed, the record of the installed forms as it was, and the
// uninstall command the deployment tools run.
#include "system/Handles.h"
#include "tests/e2e/UnattendedBench.h"

#include <sddl.h>

#include <optional>

namespace {

// Upgrades a System folder that holds older copies of two forms, then runs /UNDO and compares the
// whole folder and the registry record with what they were before. SetUp makes that starting state
// and adds a third form to the package, so an undo has to put files back and also remove one. The
// tests take the folder's contents before the upgrade and go through RunSilently, except where a
// box must be answered or a run killed. Several make the first undo fail, check what was kept,
// clear the obstacle and undo again, so the backup has to outlive the failed attempt.
class Undo : public UnattendedBench {
protected:
    std::wstring backup = bench.hostDir + L"\\表格升级备份";
    // Older copies of the two forms, and a third form the package adds.
    void SetUp() override
    {
        UnattendedBench::SetUp();
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "old 钢筋");
        bench.AddForm(L"c.tqf", "new c");
    }
    std::wstring LogSwitch() const { return Quoted(L"/LOG=" + log); }
};

// Gives the record's key this access list, in SDDL.
void SetRecordAccess(const wchar_t* sddl)
{
    HKEY key = nullptr;
    // Opened with the right to change the access list and nothing more, which still works while
    // setting values is denied. The flag picks the 32-bit view of the registry. A failed ASSERT
    // leaves just this function, and the test goes on.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecordKey, 0, WRITE_DAC | KEY_WOW64_32KEY, &key), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    // The conversion allocates the descriptor, and the caller has to free it with LocalFree.
    LocalFree(descriptor);
    RegCloseKey(key);
}

} // namespace

TEST_F(Undo, PutsTheSystemFolderAndTheRecordBackAsTheyWere)
{
    const std::string before = FolderContents(bench.systemDir);
    // With no key at the start, the undo has to delete the whole key and not just empty it.
    ASSERT_FALSE(KeyExists(kRecordKey));
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"c.tqf")), "new c");
    EXPECT_TRUE(RecordText(L"FormSet"));
    EXPECT_TRUE(Exists(backup)) << "beside System";
    // A backup inside System would appear in this listing.
    EXPECT_EQ(FolderListing(bench.systemDir), L"a.tqf c.tqf 钢筋安装工程检验批.tqf") << "never inside it";

    // The upgrade ran without a log, so the text checked below comes from the undo.
    EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
    EXPECT_FALSE(KeyExists(kRecordKey)) << "there was no record before the run";
    EXPECT_FALSE(Exists(backup));
    EXPECT_TRUE(Contains(Log(), L"撤销")) << Log();
    EXPECT_TRUE(Contains(Log(), L"已恢复：a.tqf\r\n")) << Log();
    EXPECT_TRUE(Contains(Log(), L"已删除（上次升级新增）：c.tqf\r\n")) << Log();

    // Again: nothing is left to undo, which is no failure (an uninstall that already happened).
    EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kInstalled);
    EXPECT_TRUE(Contains(Log(), L"没有可撤销的升级（退出代码 0）")) << Log();
    EXPECT_EQ(FolderContents(bench.systemDir), before);
}

TEST_F(Undo, ARunThatChangesNothingKeepsTheBackupAndTheEarlierRecordComesBack)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    // The state to come back to is the one after the first upgrade, not the original one: an undo
    // takes back one upgrade.
    const std::string afterFirst = FolderContents(bench.systemDir);
    const auto firstSet = RecordText(L"FormSet"), firstInstalled = RecordText(L"Installed");
    ASSERT_TRUE(firstSet);

    bench.AddForm(L"a.tqf", "newer a");
    bench.AddForm(L"d.tqf", "new d");
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_NE(RecordText(L"FormSet"), firstSet);
    // This third run finds nothing to replace. If it made a new backup of its own, the undo below
    // would lead back to the second upgrade's forms and not to the first's.
    EXPECT_EQ(RunSilently(L"/S"), kInstalled) << "every form current";
    EXPECT_TRUE(Exists(backup));

    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), afterFirst);
    // The record has to name the first package again, with its own installation entry, and not
    // merely disappear.
    EXPECT_EQ(RecordText(L"FormSet"), firstSet);
    EXPECT_EQ(RecordText(L"Installed"), firstInstalled);
}

TEST_F(Undo, AHeldFormGivesTheRetryCodeAndALaterUndoFinishes)
{
    const std::string before = FolderContents(bench.systemDir);
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    {
        // The block limits the hold: the form is free again before its content is read and before
        // the second undo.
        UniqueFile held(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kRetryLater);
    }
    EXPECT_TRUE(Contains(Log(), L"未能恢复：a.tqf：正被其他程序使用")) << Log();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a") << "what could not be put back stays";
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "old 钢筋") << "what could, is";
    // System now holds one upgraded form and one old one, which matches no package, so the set's
    // id must be gone.
    EXPECT_FALSE(RecordText(L"FormSet")) << "no id claims the mix";
    // Starts from the half-undone state and has just the rest to do; the forms already put back
    // must not stop it.
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
    EXPECT_FALSE(KeyExists(kRecordKey));
}

TEST_F(Undo, AReadOnlyFormIsReplacedAndPutBackReadOnly)
{
    // As forms copied from a CD are: Windows neither replaces nor deletes a
    // read-only file until its attribute is cleared.
    const auto readOnly = [](const std::wstring& path) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing file
        // would pass for a read-only one.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    };
    ASSERT_TRUE(SetFileAttributesW(bench.Installed(L"a.tqf").c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string before = FolderContents(bench.systemDir);
    EXPECT_EQ(RunSilently(L"/S " + LogSwitch()), kInstalled) << Log();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_TRUE(readOnly(bench.Installed(L"a.tqf"))) << "the new form is read-only as the old one was";
    // This form had no older copy, so there was no attribute to carry over.
    EXPECT_FALSE(readOnly(bench.Installed(L"c.tqf")));

    EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kInstalled) << Log();
    EXPECT_EQ(FolderContents(bench.systemDir), before);
    EXPECT_TRUE(readOnly(bench.Installed(L"a.tqf"))) << "back with its attribute";
    EXPECT_FALSE(readOnly(bench.Installed(L"钢筋安装工程检验批.tqf")));
    EXPECT_FALSE(Exists(backup)) << "the read-only kept copy is removed too";
}

TEST_F(Undo, ARecordThatCannotBeTakenAwayChangesNoFormAndKeepsTheJournal)
{
    const std::string before = FolderContents(bench.systemDir);
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string upgraded = FolderContents(bench.systemDir);
    const auto upgradedSet = RecordText(L"FormSet");
    ASSERT_TRUE(upgradedSet);

    // The deny entry stands before the one that allows full access, because Windows goes through
    // the entries in order. It covers setting values alone, so the key can still be read and its
    // access list changed back later.
    SetRecordAccess(L"D:(D;;0x2;;;WD)(A;;KA;;;WD)"); // nobody may set or delete a value
    EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kSomeFailed);
    // The record is dealt with before the forms. In the other order, old forms would lie under a
    // record that still names the upgrade.
    EXPECT_EQ(FolderContents(bench.systemDir), upgraded) << "no form put back under a record that names the upgrade";
    EXPECT_EQ(RecordText(L"FormSet"), upgradedSet) << "it still names exactly what is in System";
    EXPECT_TRUE(Exists(backup + L"\\撤销日志.txt"));
    EXPECT_TRUE(Contains(Log(), L"无法写入安装记录")) << Log();
    EXPECT_TRUE(Contains(Log(), L"撤销没有全部完成，备份保留，可再次撤销")) << Log();

    SetRecordAccess(L"D:(A;;KA;;;WD)");
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
    EXPECT_FALSE(KeyExists(kRecordKey));
    EXPECT_FALSE(Exists(backup));
}

TEST_F(Undo, APackageThatCannotBeReadChangesNothingAndIsNoSuccess)
{
    const std::string before = FolderContents(bench.systemDir);
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string upgraded = FolderContents(bench.systemDir);
    {
        // Its id cannot be made while a form of it is held: whose upgrade it
        // was is not known, so this is no "another package's upgrade" (0).
        const Holder holder(BuiltHoldFile(), bench.sourceDir + L"\\c.tqf");
        // The held form makes the package unreadable for the moment, which calls for another try;
        // System and the journal must be untouched.
        EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kRetryLater);
        EXPECT_EQ(FolderContents(bench.systemDir), upgraded);
        EXPECT_TRUE(Exists(backup + L"\\撤销日志.txt"));
        EXPECT_FALSE(Contains(Log(), L"上次升级安装的不是本程序旁边的表格")) << Log();
        EXPECT_TRUE(Contains(Log(), L"c.tqf")) << Log();
    }
    // The holder ended with the block, so the same command can now make the id and finish.
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
}

TEST_F(Undo, AFormChangedAfterTheRunStopsItBeforeAnythingChangesUnlessForced)
{
    const std::string before = FolderContents(bench.systemDir);
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const auto formSet = RecordText(L"FormSet");
    WriteTextFile(bench.Installed(L"a.tqf"), "edited by hand");
    const std::string edited = FolderContents(bench.systemDir);
    EXPECT_EQ(RunSilently(L"/UNDO /S " + LogSwitch()), kSomeFailed);
    EXPECT_TRUE(Contains(Log(), L"未能恢复：a.tqf：升级后已被改动")) << Log();
    // The forms that nobody edited stay upgraded too, so the check for changes has to cover them
    // all before the first one is put back.
    EXPECT_EQ(FolderContents(bench.systemDir), edited) << "no half of an undo over a newer change";
    EXPECT_EQ(RecordText(L"FormSet"), formSet);
    // With /FORCE the edited text is given up and "old a" takes its place.
    EXPECT_EQ(RunSilently(L"/UNDO /FORCE /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
}

TEST_F(Undo, WithoutSilentItAsksFirstAndNoChangesNothing)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string after = FolderContents(bench.systemDir);
    {
        RunningProgram app(bench.program, L"/UNDO");
        const MessageBoxSeen question = app.WaitForBox();
        EXPECT_EQ(question.text, L"要将表格恢复为升级前的版本吗？");
        EXPECT_EQ(question.caption, L"Quendrav");
        EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
        app.Answer(question, IDNO);
        bool showedAWindow = false;
        // A declined undo has its own exit code, so a caller can tell it from an undo that was
        // done.
        EXPECT_EQ(app.WaitForExit(showedAWindow), kNoRunFinished);
        EXPECT_FALSE(app.ShowsAnyWindow());
    }
    EXPECT_EQ(FolderContents(bench.systemDir), after);
    RunningProgram app(bench.program, L"/UNDO");
    app.Answer(app.WaitForBox(), IDYES);
    const MessageBoxSeen done = app.WaitForBox();
    EXPECT_EQ(done.text, L"已将表格恢复为升级前的版本");
    app.Answer(done, IDOK);
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
}

TEST_F(Undo, ARunCutOffMidwayIsUndoneAsFarAsItWent)
{
    const std::string before = FolderContents(bench.systemDir);
    const std::wstring last = bench.Installed(L"钢筋安装工程检验批.tqf");
    {
        // The last form's older copy is held, so the run is still at it when it is killed.
        UniqueFile held(CreateFileW(last.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        // The wait switch keeps the program at the held form long enough for the test to kill it
        // there.
        RunningProgram app(bench.program, L"/S /WAIT=60");
        // The forms are taken in the order a, c, 钢筋, so new content in c.tqf means that a.tqf is
        // done as well.
        WaitUntil("the first two forms changed", [&] { return ReadTextFile(bench.Installed(L"c.tqf")) == "new c"; });
        // The process gets no chance to clean up or to finish its notes, so what the undo needs
        // must already be on disk by then.
        ASSERT_TRUE(TerminateProcess(app.Process(), 9));
        // Termination goes on after the call returns. Waiting makes sure that the process is gone,
        // with its open files, before the undo starts.
        WaitForSingleObject(app.Process(), 10000);
    }
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
}
