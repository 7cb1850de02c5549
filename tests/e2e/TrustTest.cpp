// A host folder that standard users may change, and the program run there with
// an administrator's rights, as deployment tools run it: a planted or edited
// journal, a System folder swapped for a link, a form that is another file's
// second name or a link to it, a log named through a second name, another name
// of the installation for its lock, and a form name the journal cannot hold.
// Whatever lies outside the installation stays byte for byte as it was.
#include "system/Sha256.h"
#include "tests/e2e/UnattendedBench.h"
#include "upgrade/InstallationLock.h"
#include "upgrade/UpgradeRun.h"

namespace {

// A symbolic link at linkPath to target, as a user who may write the folder makes one.
void MakeUnixLink(const std::wstring& target, const std::wstring& linkPath)
{
    RunUnix("ln -s '" + UnixPathOf(target) + "' '" + UnixPathOf(linkPath) + "'");
    ASSERT_TRUE(Exists(linkPath)) << "the link";
}

class StandardUserPlants : public UnattendedBench {
protected:
    std::wstring journalFolder = bench.hostDir + L"\\表格升级备份";
    std::wstring journal = journalFolder + L"\\撤销日志.txt";
    std::wstring outside = bench.root / L"outside"; // a folder only administrators may write
    std::string before;
    void SetUp() override
    {
        UnattendedBench::SetUp();
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        MakeFolder(outside);
        WriteTextFile(outside + L"\\甲表.tqf", "only SYSTEM may read this");
        WriteTextFile(outside + L"\\乙表.tqf", "a file the host needs");
        before = FolderContents(bench.systemDir);
    }
    std::string Outside() const { return FolderContents(outside); }
    std::wstring LogArgument() const { return L" \"/LOG=" + log + L"\""; }
    std::string Digest(const std::string& bytes) const
    {
        return Sha256().Hex(bytes).value;
    }
};

} // namespace

TEST_F(StandardUserPlants, AJournalTheProgramDidNotWriteIsNeverActedOn)
{
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string upgraded = FolderContents(bench.systemDir), outsideBefore = Outside();
    const auto formSet = RecordText(L"FormSet");
    const std::string payload = "payload";
    const std::string written = ReadTextFile(journal);
    struct Plant {
        const char* what;
        std::string text; // the journal as the user leaves it
    };
    // The user's own lines: a record claiming a form set of theirs, and forms
    // with "before" bytes of their choosing and the forms' current digests as "after".
    const std::string forgedRecord = "record\tkept\t=FORGED\t=9\t=2026-01-01T00:00:00Z\t=9.9\n";
    const std::string forgedForms = "form\t" + Digest(payload) + "\t" + Digest("new a") + "\ta.tqf\n" + "form\t-\t" +
                                    Digest("new b") + "\t钢筋安装工程检验批.tqf\n";
    WriteTextFile(journalFolder + L"\\" + FromUtf8(Digest(payload)), payload);
    const std::size_t package = written.find("package\t");
    const std::string packageLine = written.substr(package, written.find('\n', package) + 1 - package);
    const Plant plants[] = {
        {"a journal of the user's, with a record of theirs", "form upgrade journal\t1\n" + packageLine + forgedRecord + forgedForms},
        {"the program's journal with a line added",
         written + "form\t" + Digest(payload) + "\t" + Digest("new a") + "\ta.tqf\n"},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        for (const wchar_t* command : {L"/UNDO /S", L"/UNDO /S /FORCE"}) {
            WriteTextFile(journal, plant.text);
            EXPECT_EQ(RunSilently(command + LogArgument()), kSomeFailed) << Utf8(command);
            EXPECT_EQ(FolderContents(bench.systemDir), upgraded) << "nothing put back from a planted journal";
            EXPECT_EQ(RecordText(L"FormSet"), formSet) << "no planted value in the record";
        }
    }
    EXPECT_TRUE(Contains(Log(), L"不是本程序写的撤销日志")) << Log();
    EXPECT_EQ(Outside(), outsideBefore);
    {
        // Made sparse past any journal this program writes (3 GiB, no disk used):
        // never read, so never more memory than the 32-bit program has.
        const UniqueFile huge(CreateFileW(journal.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(huge);
        LARGE_INTEGER end{};
        end.QuadPart = 3LL * 1024 * 1024 * 1024;
        ASSERT_TRUE(SetFilePointerEx(huge.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(huge.get()));
    }
    DeleteFileW(log.c_str());
    EXPECT_EQ(RunSilently(L"/UNDO /S" + LogArgument()), kSomeFailed);
    EXPECT_TRUE(Contains(Log(), L"不是本程序写的撤销日志")) << Log();
    EXPECT_EQ(FolderContents(bench.systemDir), upgraded);
    // The program's own journal, as it wrote it, still undoes the upgrade.
    WriteTextFile(journal, written);
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), before);
    EXPECT_FALSE(KeyExists(kRecordKey));
}

TEST_F(StandardUserPlants, AJournalHeldOpenIsWaitedForAndNeverGoneWithout)
{
    // Any user may read the journal sharing nothing, as a virus scanner does:
    // a run then changes nothing (1618, try again later) rather than going on
    // with no journal, which would leave the next upgrade impossible to undo.
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string upgraded = FolderContents(bench.systemDir);
    const auto formSet = RecordText(L"FormSet");
    bench.AddForm(L"a.tqf", "newer a");
    {
        const UniqueFile reader(
            CreateFileW(journal.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(reader);
        EXPECT_EQ(RunSilently(L"/S" + LogArgument()), kRetryLater) << Log();
        EXPECT_EQ(FolderContents(bench.systemDir), upgraded) << "nothing changed without its journal";
        EXPECT_EQ(RecordText(L"FormSet"), formSet) << "a run that changed nothing leaves the record as it was";
        EXPECT_FALSE(Contains(Log(), L"删除 FormSet")) << Log();
        EXPECT_TRUE(Contains(Log(), L"未能安装：a.tqf：正被其他程序使用")) << Log();
    }
    // Let go, the run goes on with its journal, and its undo brings back the forms of before it.
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "newer a");
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), upgraded);
}

TEST_F(StandardUserPlants, ASystemFolderSwappedForALinkIsNeverWrittenThrough)
{
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string written = ReadTextFile(journal);
    // System becomes a link to a folder outside, its payload planted under its digest.
    RemoveTree(bench.systemDir);
    MakeUnixLink(outside, bench.systemDir);
    const std::string outsideBefore = Outside();
    const auto formSet = RecordText(L"FormSet");
    for (const wchar_t* command : {L"/UNDO /S /FORCE", L"/UNDO /S", L"/S", L"/CHECK"}) {
        SCOPED_TRACE(Utf8(command));
        const DWORD exitCode = RunSilently(command + LogArgument());
        EXPECT_EQ(exitCode, kSomeFailed);
        EXPECT_EQ(Outside(), outsideBefore) << "nothing written, moved or deleted through the link";
        EXPECT_EQ(RecordText(L"FormSet"), formSet);
    }
    EXPECT_TRUE(Contains(Log(), L"无法访问文件夹：" + bench.systemDir)) << Log();
    EXPECT_EQ(ReadTextFile(journal), written) << "the journal kept for when System is back";
}

TEST_F(StandardUserPlants, AFormThatIsAnotherFilesSecondNameOrLinkIsNeverCopied)
{
    struct Case {
        const char* what;
        std::function<void(const std::wstring& form, const std::wstring& file)> plant;
    };
    const Case cases[] = {
        {"a second name (hard link)",
         [](const std::wstring& form, const std::wstring& file) {
             RemoveTree(form);
             ASSERT_TRUE(CreateHardLinkW(form.c_str(), file.c_str(), nullptr));
         }},
        {"a symbolic link",
         [](const std::wstring& form, const std::wstring& file) {
             RemoveTree(form);
             MakeUnixLink(file, form);
         }},
    };
    const std::wstring secret = outside + L"\\甲表.tqf";
    const std::string secretBytes = ReadTextFile(secret);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled); // from where the last case left it
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        RemoveTree(bench.Installed(L"钢筋安装工程检验批.tqf"));
        c.plant(bench.Installed(L"a.tqf"), secret);
        EXPECT_EQ(RunSilently(L"/S" + LogArgument()), kSomeFailed);
        EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b") << "the other form installed";
        EXPECT_EQ(ReadTextFile(secret), secretBytes);
        EXPECT_EQ(FolderContents(journalFolder).find(secretBytes), std::string::npos) << "no copy of its bytes kept";
        // Nor their digest, which would confirm a guess of what they hold.
        EXPECT_EQ(ReadTextFile(journal).find(Digest(secretBytes)), std::string::npos) << ReadTextFile(journal);
        EXPECT_EQ(Log().find(Digest(secretBytes)), std::string::npos) << Log();
        EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
        EXPECT_EQ(ReadTextFile(secret), secretBytes);
        EXPECT_FALSE(Exists(bench.Installed(L"钢筋安装工程检验批.tqf"))) << "the added form taken away again";
        // Only the planted name itself reaches those bytes: no new file holds them.
        // (Wine's own delete of a name that is a Unix link deletes what it leads to.)
        RunUnix("rm -f '" + UnixPathOf(bench.Installed(L"a.tqf")) + "'");
        EXPECT_EQ(FolderContents(bench.systemDir).find(secretBytes), std::string::npos);
        EXPECT_EQ(ReadTextFile(secret), secretBytes);
    }
    EXPECT_TRUE(Contains(Log(), L"未能安装：a.tqf：它是链接或另一个文件的硬链接")) << Log();
}

TEST_F(StandardUserPlants, ALogNamedThroughASecondNameOrAFolderLinkIsNeverWritten)
{
    const std::wstring victim = outside + L"\\乙表.tqf";
    const std::string victimBytes = ReadTextFile(victim);
    const std::wstring planted = bench.root / L"planted.log";
    ASSERT_TRUE(CreateHardLinkW(planted.c_str(), victim.c_str(), nullptr));
    // A folder on the log's way that is a link to a folder only administrators may write.
    const std::wstring logs = bench.root / L"logs";
    MakeUnixLink(outside, logs);
    const std::string outsideBefore = Outside();
    for (const std::wstring& log : {planted, logs + L"\\upgrade.log", logs + L"\\乙表.tqf"}) {
        SCOPED_TRACE(Utf8(log));
        EXPECT_EQ(RunSilently(L"/CHECK \"/LOG=" + log + L"\""), kBadCommandLine);
        EXPECT_EQ(RunSilently(L"/S \"/LOG=" + log + L"\""), kBadCommandLine);
    }
    EXPECT_EQ(ReadTextFile(victim), victimBytes);
    EXPECT_EQ(Outside(), outsideBefore) << "nothing written through the link";
    EXPECT_EQ(FolderContents(bench.systemDir), before) << "nothing runs without the log it relies on";
}

TEST_F(StandardUserPlants, TheFoldersARunWorksInCannotBeSwappedWhileItWaits)
{
    // A user holds a form so that the run, then the undo, waits for it, and
    // meanwhile tries to move System, the installation folder or the journal's
    // folder away, to put a link in its place.
    const std::wstring form = bench.Installed(L"钢筋安装工程检验批.tqf");
    const auto expectNoneMoves = [&] {
        for (const std::wstring& folder : {bench.systemDir, bench.hostDir, journalFolder, bench.root.Path()}) {
            SCOPED_TRACE(Utf8(folder));
            const std::wstring aside = folder + L".aside";
            EXPECT_FALSE(MoveFileExW(folder.c_str(), aside.c_str(), 0)) << "moved while the run works in it";
            MoveFileExW(aside.c_str(), folder.c_str(), 0);
        }
    };
    struct Wait {
        const wchar_t* command;
        std::wstring heldForm;
        std::function<bool()> waiting;
    };
    const Wait waits[] = {
        {L"/S /WAIT=60", bench.Installed(L"a.tqf"), [&] { return Exists(form) && Exists(journal); }},
        {L"/UNDO /S /WAIT=60", form, [&] { return ReadTextFile(bench.Installed(L"a.tqf")) == "old a"; }},
    };
    for (const Wait& wait : waits) {
        SCOPED_TRACE(Utf8(wait.command));
        UniqueFile held(CreateFileW(wait.heldForm.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        RunningProgram app(bench.program, wait.command);
        WaitUntil("the run at its wait", wait.waiting);
        expectNoneMoves();
        held.reset();
        bool showedAWindow = false;
        EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    }
    EXPECT_EQ(FolderContents(bench.systemDir), before);
    EXPECT_FALSE(Exists(journalFolder));
}

TEST_F(StandardUserPlants, AnInstallationSwappedForALinkWhileARunWaitsIsNeverWrittenThrough)
{
    // A user's own Unix tools move folders that Windows calls may not while the
    // run holds them: the installation is moved aside while a held form keeps
    // the run, then the undo, waiting, and a link to a folder outside, laid out
    // as an installation, is put at its name. What the run and the undo write
    // after that goes into the folders they hold, or nowhere.
    const std::wstring decoy = bench.root / L"decoy";
    MakeFolder(decoy);
    MakeFolder(decoy + L"\\System");
    MakeFolder(decoy + L"\\表格升级备份");
    WriteTextFile(decoy + L"\\System\\a.tqf", "a file the host needs");
    const std::string decoyBefore = FolderContents(decoy);
    const std::wstring aside = bench.hostDir + L".real";
    const std::wstring added = bench.Installed(L"钢筋安装工程检验批.tqf");
    // The journal's size, asked without opening it: a reader would keep its
    // replace out for a moment.
    const auto journalSize = [&]() -> unsigned long long {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExW(journal.c_str(), GetFileExInfoStandard, &data)
                   ? (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow
                   : 0;
    };
    unsigned long long upgradedSize = 0;
    struct Wait {
        const wchar_t* command;
        std::wstring heldForm;
        std::function<bool()> waiting;
    };
    const Wait waits[] = {
        {L"/S /WAIT=60", bench.Installed(L"a.tqf"), [&] { return Exists(added) && journalSize() > 0; }},
        // Past the state line that begins the undo.
        {L"/UNDO /S /WAIT=60", added, [&] { return journalSize() > upgradedSize; }},
    };
    for (const Wait& wait : waits) {
        SCOPED_TRACE(Utf8(wait.command));
        {
            UniqueFile held(CreateFileW(wait.heldForm.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(held);
            RunningProgram app(bench.program, wait.command + LogArgument());
            WaitUntil("the run at its wait", wait.waiting);
            RunUnix("mv '" + UnixPathOf(bench.hostDir) + "' '" + UnixPathOf(aside) + "' && ln -s '" +
                    UnixPathOf(decoy) + "' '" + UnixPathOf(bench.hostDir) + "'");
            held.reset();
            bool showedAWindow = false;
            app.WaitForExit(showedAWindow);
        }
        EXPECT_EQ(FolderContents(decoy), decoyBefore) << "nothing written, moved or deleted through the link\n" << Log();
        RunUnix("rm '" + UnixPathOf(bench.hostDir) + "' && mv '" + UnixPathOf(aside) + "' '" +
                UnixPathOf(bench.hostDir) + "'");
        ASSERT_TRUE(Exists(journal)) << "the journal stays whole in the installation";
        upgradedSize = journalSize();
    }
    // Back in place, nothing of before is lost: an undo puts every form back.
    EXPECT_EQ(RunSilently(L"/UNDO /S" + LogArgument()), kInstalled) << Log();
    EXPECT_EQ(FolderContents(bench.systemDir), before);
}

TEST_F(StandardUserPlants, AFolderOnTheWayToTheInstallationThatIsALinkIsNeverGoneThrough)
{
    // The installation named through a link a user made above it, here to the
    // very folder it stands in.
    const std::wstring way = bench.root / L"way";
    MakeUnixLink(bench.root.Path(), way);
    for (const wchar_t* command : {L"/S", L"/UNDO /S"}) {
        SCOPED_TRACE(Utf8(command));
        EXPECT_EQ(RunSilently(command + std::wstring(L" \"/DIR=") + way + L"\\host\"" + LogArgument()), kSomeFailed);
        EXPECT_EQ(FolderContents(bench.systemDir), before) << "nothing written through the link";
    }
    EXPECT_TRUE(Contains(Log(), L"无法访问文件夹：" + way + L"：")) << Log();
}

TEST_F(StandardUserPlants, EveryNameOfTheInstallationSharesOneLock)
{
    std::wstring shortName(MAX_PATH, L'\0');
    shortName.resize(GetShortPathNameW(bench.hostDir.c_str(), shortName.data(), MAX_PATH));
    std::wstring upper = bench.hostDir;
    CharUpperW(upper.data());
    MakeFolder(journalFolder);
    const UniqueFile held(CreateFileW((journalFolder + L"\\" + kLockFileName).c_str(), GENERIC_READ | DELETE, 0,
                                      nullptr, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(held);
    for (const std::wstring& name : {bench.hostDir, L"\\\\?\\" + bench.hostDir, upper, bench.hostDir + L"\\", shortName}) {
        SCOPED_TRACE(Utf8(name));
        EXPECT_EQ(RunSilently(L"/S \"/DIR=" + name + L"\"" + LogArgument()), kRetryLater);
        EXPECT_EQ(RunSilently(L"/UNDO /S \"/DIR=" + name + L"\""), kRetryLater);
    }
    EXPECT_EQ(FolderContents(bench.systemDir), before);
    EXPECT_TRUE(Contains(Log(), L"另一个升级正在进行")) << Log();
}

TEST_F(StandardUserPlants, AFormNameTheJournalCannotHoldFailsAlone)
{
    // From a share, a name with a character Windows allows in no file name.
    RunUnix("printf odd > '" + UnixPathOf(bench.sourceDir) + "/odd:name.tqf'");
    EXPECT_EQ(RunSilently(L"/S" + LogArgument()), kSomeFailed);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
    EXPECT_FALSE(Contains(Log(), L"本次升级无法撤销")) << Log();
    RunUnix("rm -f '" + UnixPathOf(bench.sourceDir) + "/odd:name.tqf'");
    EXPECT_EQ(RunSilently(L"/UNDO /S" + LogArgument()), kInstalled) << Log();
    EXPECT_EQ(FolderContents(bench.systemDir), before);
}

TEST_F(StandardUserPlants, TheUndoAndTheCheckNeverReadAFormThroughASecondName)
{
    // A user who guessed what a file they may not read holds puts the guess in
    // place for an upgrade to keep, then makes the form a second name of that
    // file, and the kept copy another: what the undo and the check then say
    // must not depend on whether the guess was right.
    const std::wstring secret = outside + L"\\甲表.tqf";
    const std::string secretBytes = ReadTextFile(secret);
    struct Said {
        DWORD undo, check, forcedUndo;
    };
    std::vector<Said> said;
    for (const std::string& guess : {secretBytes, std::string("a wrong guess")}) {
        SCOPED_TRACE(guess);
        WriteTextFile(bench.Installed(L"a.tqf"), guess);
        ASSERT_EQ(RunSilently(L"/S"), kInstalled);
        RemoveTree(bench.Installed(L"a.tqf"));
        ASSERT_TRUE(CreateHardLinkW(bench.Installed(L"a.tqf").c_str(), secret.c_str(), nullptr));
        Said now{};
        now.undo = RunSilently(L"/UNDO /S" + LogArgument());
        EXPECT_TRUE(Contains(Log(), L"未能恢复：a.tqf")) << Log();
        // The kept copy made another name of the secret too, as a keep cut off leaves one.
        const std::wstring kept = journalFolder + L"\\" + FromUtf8(Digest(guess));
        ASSERT_TRUE(Exists(kept));
        RemoveTree(kept);
        ASSERT_TRUE(CreateHardLinkW(kept.c_str(), secret.c_str(), nullptr));
        now.check = RunSilently(L"/CHECK" + LogArgument());
        now.forcedUndo = RunSilently(L"/UNDO /FORCE /S" + LogArgument());
        said.push_back(now);
        EXPECT_EQ(ReadTextFile(secret), secretBytes);
        // What is left: the links taken away, the rest undone for the next guess.
        RemoveTree(bench.Installed(L"a.tqf"));
        RemoveTree(journalFolder);
        RemoveTree(bench.Installed(L"钢筋安装工程检验批.tqf"));
        ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    }
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].undo, kSomeFailed) << "a form that is a second name counts as changed";
    EXPECT_EQ(said[0].undo, said[1].undo);
    EXPECT_EQ(said[0].check, said[1].check);
    EXPECT_EQ(said[0].forcedUndo, said[1].forcedUndo);
    EXPECT_EQ(ReadTextFile(secret), secretBytes);
}
