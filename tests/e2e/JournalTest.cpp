// The journal of the last upgrade as deployment tools meet it: cut off, retried,
// run again, two at once, undone from another package, and planted on by
// someone who may write the installation folder. Every case ends with "System"
// byte for byte and the record as they must be.
#include "system/FileIdentity.h"
#include "system/Handles.h"
#include "system/Sha256.h"
#include "tests/e2e/UnattendedBench.h"
#include "upgrade/InstallationLock.h"
#include "upgrade/UpgradeRun.h"

#include <functional>
#include <map>

namespace {

class UndoJournal : public UnattendedBench {
protected:
    std::wstring journalFolder = bench.hostDir + L"\\表格升级备份";
    std::wstring journal = journalFolder + L"\\撤销日志.txt";
    std::string before;
    // Older copies of the two forms, and a third form the package adds.
    void SetUp() override
    {
        UnattendedBench::SetUp();
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "old 钢筋");
        bench.AddForm(L"c.tqf", "new c");
        before = FolderContents(bench.systemDir);
    }
    // "System" and the record as before the first upgrade, and no journal left.
    void ExpectAllAsBefore()
    {
        EXPECT_EQ(FolderContents(bench.systemDir), before);
        EXPECT_FALSE(KeyExists(kRecordKey)) << "there was no record before";
        EXPECT_FALSE(Exists(journal));
    }
    // Held as a program holds a form it reads and lets others read.
    UniqueFile HoldForReading(const std::wstring& name)
    {
        return UniqueFile(CreateFileW(bench.Installed(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    UniqueFile HoldUnshared(const std::wstring& name)
    {
        return UniqueFile(CreateFileW(bench.Installed(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    // How many lines of the journal name the form.
    std::size_t LinesNaming(const std::wstring& name) const
    {
        const std::string text = ReadTextFile(journal), line = Utf8(L"\t" + name + L"\n");
        std::size_t count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }
    // The kept copies: every file of the journal's folder but the journal.
    std::vector<std::wstring> KeptCopies() const
    {
        std::vector<std::wstring> kept;
        std::wstring listing = FolderListing(journalFolder) + L" ";
        for (std::size_t start = 0, end; (end = listing.find(L' ', start)) != std::wstring::npos; start = end + 1)
            if (end > start && listing.substr(start, end - start) != L"撤销日志.txt")
                kept.push_back(journalFolder + L"\\" + listing.substr(start, end - start));
        return kept;
    }
    // Kills a program once the condition holds: a cut at that point.
    void KillWhen(RunningProgram& app, const char* what, const std::function<bool()>& condition)
    {
        WaitUntil(what, condition);
        ASSERT_TRUE(TerminateProcess(app.Process(), 9));
        WaitForSingleObject(app.Process(), 10000);
        DWORD exitCode = 0;
        GetExitCodeProcess(app.Process(), &exitCode);
        ASSERT_EQ(exitCode, 9u) << "killed, not finished";
    }
};

} // namespace

TEST_F(UndoJournal, ACutAnywhereIsFinishedByTheNextRunOrUndo)
{
    // Each cut: what holds a form meanwhile, what is cut, where, and what comes after.
    struct Cut {
        const char* what;
        const wchar_t* heldForm; // held for reading, so the cut process is still at it
        const wchar_t* cutCommand;
        std::function<bool()> at;
        std::vector<std::pair<const wchar_t*, DWORD>> then; // commands run to their end afterwards
    };
    const auto journaled = [&] { return Exists(journal); };
    const auto aReplaced = [&] { return ReadTextFile(bench.Installed(L"a.tqf")) == "new a"; };
    const auto aRestored = [&] { return ReadTextFile(bench.Installed(L"a.tqf")) == "old a"; };
    const Cut cuts[] = {
        {"a run cut after its journal, before any form changed", L"a.tqf", L"/S /WAIT=60", journaled,
         {{L"/S", kInstalled}, {L"/UNDO /S", kInstalled}}},
        {"a run cut after one form, run again, then undone", L"钢筋安装工程检验批.tqf", L"/S /WAIT=60", aReplaced,
         {{L"/S", kInstalled}, {L"/UNDO /S", kInstalled}}},
        {"a run cut after one form, then undone", L"钢筋安装工程检验批.tqf", L"/S /WAIT=60", aReplaced,
         {{L"/UNDO /S", kInstalled}}},
        {"an undo cut after one form, then undone again", L"钢筋安装工程检验批.tqf", L"/UNDO /S /WAIT=60", aRestored,
         {{L"/UNDO /S", kInstalled}}},
        {"an undo cut after one form, a run in between, then undone", L"钢筋安装工程检验批.tqf", L"/UNDO /S /WAIT=60",
         aRestored, {{L"/S", kInstalled}, {L"/UNDO /S", kInstalled}}},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        if (std::wstring(cut.cutCommand).starts_with(L"/UNDO")) {
            ASSERT_EQ(RunSilently(L"/S"), kInstalled);
        }
        {
            UniqueFile held = HoldForReading(cut.heldForm);
            ASSERT_TRUE(held);
            RunningProgram app(bench.program, cut.cutCommand);
            KillWhen(app, cut.what, cut.at);
        }
        EXPECT_FALSE(RecordText(L"FormSet") && FolderContents(bench.systemDir) != before &&
                     !ReadTextFile(bench.Installed(L"a.tqf")).starts_with("new"))
            << "no id claims a mix";
        for (const auto& [command, exitCode] : cut.then)
            EXPECT_EQ(RunSilently(command), exitCode) << Utf8(command);
        ExpectAllAsBefore();
        EXPECT_TRUE(KeptCopies().empty());
    }
}

TEST_F(UndoJournal, WhatACutLeftInTheJournalsFolderIsClearedByTheNextRun)
{
    // A journal's text or a kept copy whose writing was cut off, before any
    // journal, and again beside one; a file of another name stays.
    MakeFolder(journalFolder);
    const std::wstring cutOff = journalFolder + L"\\~fu00001F2C0003.tmp", other = journalFolder + L"\\notes.txt";
    WriteTextFile(cutOff, "half a journal");
    WriteTextFile(other, "someone's notes");
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(log)), kInstalled);
    EXPECT_FALSE(Exists(cutOff)) << "with no journal";
    EXPECT_TRUE(Contains(Log(), L"已删除上次中断的升级留下的临时文件 1 个")) << Log();
    WriteTextFile(cutOff, "half a kept copy");
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_FALSE(Exists(cutOff)) << "beside a journal, by a run that changes nothing";
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    ExpectAllAsBefore();
    EXPECT_EQ(ReadTextFile(other), "someone's notes");
}

TEST_F(UndoJournal, AFormRetriedIsListedOnceAndPutBack)
{
    {
        UniqueFile held = HoldForReading(L"a.tqf");
        ASSERT_TRUE(held);
        RunningProgram app(bench.program, L"/S /WAIT=60");
        WaitUntil("the run at its second try of a.tqf", [&] {
            return ReadTextFile(bench.Installed(L"c.tqf")) == "new c" && Exists(journal);
        });
        Sleep(3000); // a round of the wait, at least
        held.reset();
        bool showedAWindow = false;
        EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    }
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(LinesNaming(L"a.tqf"), 1u) << ReadTextFile(journal);
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    ExpectAllAsBefore();
}

TEST_F(UndoJournal, ARunThatEndedWithTheRetryCodeIsAddedToByTheNextAndBothAreUndone)
{
    {
        UniqueFile held = HoldUnshared(L"a.tqf");
        ASSERT_TRUE(held);
        EXPECT_EQ(RunSilently(L"/S " + Quoted(L"/LOG=" + log)), kRetryLater);
    }
    EXPECT_FALSE(Contains(Log(), L"删除 FormSet")) << "there never was one: " << Log();
    EXPECT_EQ(ReadTextFile(bench.Installed(L"c.tqf")), "new c");
    EXPECT_EQ(RunSilently(L"/S"), kInstalled) << "as Intune and Configuration Manager retry it";
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(RunSilently(L"/UNDO /S " + Quoted(L"/LOG=" + log)), kInstalled);
    ExpectAllAsBefore();
    EXPECT_TRUE(Contains(Log(), L"已恢复：a.tqf\r\n")) << Log();
}

TEST_F(UndoJournal, ARunWhoseOnlyChangeFailsLeavesTheLastUpgradeUndoable)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    bench.AddForm(L"a.tqf", "newer a");
    {
        UniqueFile held = HoldUnshared(L"a.tqf");
        ASSERT_TRUE(held);
        EXPECT_EQ(RunSilently(L"/S"), kRetryLater);
    }
    bench.AddForm(L"a.tqf", "new a"); // the package of the upgrade to undo
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    ExpectAllAsBefore();
}

TEST_F(UndoJournal, AKeptCopyChangedSinceIsNeverPutBack)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const std::vector<std::wstring> kept = KeptCopies();
    ASSERT_EQ(kept.size(), 2u) << "a.tqf's and 钢筋安装工程检验批.tqf's old bytes";
    for (const std::wstring& copy : kept) {
        // A hard link shares the bytes, so the copy is written as a new file.
        RemoveTree(copy);
        WriteTextFile(copy, "not what was there");
    }
    EXPECT_EQ(RunSilently(L"/UNDO /S " + Quoted(L"/LOG=" + log)), kSomeFailed);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_FALSE(RecordText(L"FormSet")) << "no id claims what System holds";
    EXPECT_TRUE(Contains(Log(), L"未能恢复：a.tqf：")) << Log();
}

TEST_F(UndoJournal, OneRunAtATimeOnAnInstallation)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string upgraded = FolderContents(bench.systemDir);
    {
        // Another run at work on the same installation, whatever its account:
        // it holds the lock in the journal's folder.
        const UniqueFile other(CreateFileW((journalFolder + L"\\" + kLockFileName).c_str(), GENERIC_READ | DELETE, 0,
                                           nullptr, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        ASSERT_TRUE(other);
        EXPECT_EQ(RunSilently(L"/S " + Quoted(L"/LOG=" + log)), kRetryLater);
        EXPECT_EQ(RunSilently(L"/UNDO /S " + Quoted(L"/LOG=" + log)), kRetryLater);
    }
    EXPECT_EQ(FolderContents(bench.systemDir), upgraded) << "nothing changed";
    EXPECT_TRUE(Contains(Log(), L"另一个升级正在进行")) << Log();
    {
        // Any account may hold the installation's named lock (on XP every one
        // may): where the lock's file can be made, that keeps no run out.
        const Sha256 sha256;
        const HANDLE squatter = CreateMutexW(
            nullptr, TRUE,
            (L"Global\\" + InstallationLockName(bench.hostDir, HeldFolder::Hold(bench.hostDir, false).value, sha256))
                .c_str());
        ASSERT_TRUE(squatter);
        EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
        CloseHandle(squatter);
    }
    ExpectAllAsBefore();
}

TEST_F(UndoJournal, APackageUndoesOnlyItsOwnUpgrade)
{
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string upgraded = FolderContents(bench.systemDir);
    const auto formSet = RecordText(L"FormSet");
    Bench another; // a package with other forms, on a computer that never got it
    another.AddForm(L"a.tqf", "another package's a");
    RunningProgram app(another.program, L"/UNDO /S " + Quoted(L"/LOG=" + log));
    bool showedAWindow = false;
    EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), upgraded);
    EXPECT_EQ(RecordText(L"FormSet"), formSet);
    EXPECT_TRUE(Contains(Log(), L"上次升级安装的不是本程序旁边的表格")) << Log();
}

namespace {

// How many names the file has.
DWORD NamesOf(const std::wstring& path)
{
    return InformationOf(path).nNumberOfLinks;
}

// The file's index on its volume, or 0.
unsigned long long IndexOf(const std::wstring& path)
{
    const BY_HANDLE_FILE_INFORMATION information = InformationOf(path);
    return static_cast<unsigned long long>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
}

} // namespace

// Each run that ends, finished or not, says in its journal which file keeps
// each form's bytes of before: an undo links back only that very file (journal
// rule J9, where only administrators could have made it), and copies the
// bytes of any other file put in its place.
TEST_F(UndoJournal, TheJournalSaysWhichFileEachKeptCopyIs)
{
    const auto keptCopyOf = [&](const wchar_t* name) {
        const std::string digest = Sha256().HexOfFile(bench.Installed(name)).value;
        return std::pair(digest, journalFolder + L"\\" + FromUtf8(digest));
    };
    const auto [aDigest, aCopy] = keptCopyOf(L"a.tqf");
    const auto [steelDigest, steelCopy] = keptCopyOf(L"钢筋安装工程检验批.tqf");
    const auto says = [&](const std::string& digest, const std::wstring& copy) {
        const std::string line = "kept\t" + digest + "\t" + Utf8(IdentityText({0, IndexOf(copy), 0})) + "\n";
        return ReadTextFile(journal).find(line) != std::string::npos;
    };
    {
        UniqueFile held = HoldUnshared(L"a.tqf");
        ASSERT_TRUE(held);
        ASSERT_EQ(RunSilently(L"/S"), kRetryLater);
    }
    EXPECT_TRUE(says(steelDigest, steelCopy)) << "a run that ends unfinished says it too\n" << ReadTextFile(journal);
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_TRUE(says(aDigest, aCopy)) << ReadTextFile(journal);

    // Made beside it first, so that it is never the kept copy's file under a reused number.
    const std::wstring planted = journalFolder + L"\\planted";
    WriteTextFile(planted, "old 钢筋");
    ASSERT_TRUE(MoveFileExW(planted.c_str(), steelCopy.c_str(), MOVEFILE_REPLACE_EXISTING));
    const unsigned long long plantedIndex = IndexOf(steelCopy);
    ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    ExpectAllAsBefore();
    EXPECT_NE(IndexOf(bench.Installed(L"钢筋安装工程检验批.tqf")), plantedIndex) << "a file the upgrade did not keep is never linked back";
}

TEST_F(UndoJournal, WhatSomeoneElsePutThereIsNeverFollowedNorLost)
{
    const std::wstring victim = bench.root / L"victim.ini";
    const std::string precious = "not the program's";
    struct Planted {
        const char* what;
        std::function<void()> plant;    // after a first upgrade
        const wchar_t* command;         // then this
        DWORD exitCode;
        std::function<void()> expect;
    };
    const Planted cases[] = {
        {"a journal line naming a file outside the installation",
         [&] {
             const std::string line = "form\t" + std::string(64, 'a') + "\t" + std::string(64, 'b') +
                                      "\t..\\..\\victim.ini\n";
             HANDLE file = CreateFileW(journal.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             DWORD written = 0;
             WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
             CloseHandle(file);
         },
         L"/UNDO /S", kSomeFailed, [&] { EXPECT_EQ(FolderContents(bench.systemDir).find("old"), std::string::npos); }},
        {"a file of someone else's in the journal's folder",
         [&] { WriteTextFile(journalFolder + L"\\notes.txt", "someone's notes"); }, L"/UNDO /S", kInstalled,
         [&] {
             EXPECT_EQ(ReadTextFile(journalFolder + L"\\notes.txt"), "someone's notes");
             EXPECT_EQ(FolderContents(bench.systemDir), before);
         }},
        {"the journal a second name of another file",
         [&] {
             RemoveTree(journal);
             ASSERT_TRUE(CreateHardLinkW(journal.c_str(), victim.c_str(), nullptr));
         },
         L"/UNDO /S", kSomeFailed, [] {}},
        {"a kept copy's name a second name of another file, before a new upgrade",
         [&] {
             // The next upgrade keeps a.tqf's bytes of now under their digest.
             ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
             const std::string digest = Sha256().HexOfFile(bench.Installed(L"a.tqf")).value;
             MakeFolder(journalFolder);
             ASSERT_TRUE(CreateHardLinkW((journalFolder + L"\\" + FromUtf8(digest)).c_str(), victim.c_str(), nullptr));
         },
         // Its name is taken back, the other file never read (its bytes, right or
         // wrong, would tell in the exit code) nor changed.
         L"/S", kInstalled,
         [&] {
             EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
             EXPECT_EQ(NamesOf(victim), 1u) << "its second name in the journal's folder replaced";
             EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
             EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a");
         }},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(journalFolder);
        WriteTextFile(victim, precious);
        ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled); // from where the last case left it
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "old 钢筋");
        RemoveTree(bench.Installed(L"c.tqf"));
        ASSERT_EQ(RunSilently(L"/S"), kInstalled);
        c.plant();
        EXPECT_EQ(RunSilently(c.command), c.exitCode);
        EXPECT_EQ(ReadTextFile(victim), precious);
        c.expect();
    }
}

// Two forms that held the same bytes before share one kept copy, made once;
// an undo puts both back from it.
TEST_F(UndoJournal, FormsThatHeldTheSameBytesShareOneKeptCopy)
{
    WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "old a");
    before = FolderContents(bench.systemDir);
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "new b");
    const std::vector<std::wstring> kept = KeptCopies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadTextFile(kept[0]), "old a");
    ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    ExpectAllAsBefore();
}

TEST_F(UndoJournal, AFormChangedSinceAnUnfinishedRunIsKeptAsItWasWhenTheNextRunBegan)
{
    // The first run ends unfinished (1618): a.tqf replaced, c.tqf added, 钢筋
    // held and left. Then the host and a user change all three.
    {
        UniqueFile held = HoldForReading(L"钢筋安装工程检验批.tqf");
        ASSERT_TRUE(held);
        ASSERT_EQ(RunSilently(L"/S"), kRetryLater);
    }
    ASSERT_EQ(ReadTextFile(bench.Installed(L"c.tqf")), "new c");
    WriteTextFile(bench.Installed(L"a.tqf"), "a user's a");
    WriteTextFile(bench.Installed(L"c.tqf"), "the host's own c");
    ASSERT_TRUE(DeleteFileW(bench.Installed(L"钢筋安装工程检验批.tqf").c_str()));
    const std::string whenTheRunBegan = FolderContents(bench.systemDir);

    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"c.tqf")), "new c");
    // The undo gives back what the second run found, not what the first one did.
    ASSERT_EQ(RunSilently(L"/UNDO /S " + Quoted(L"/LOG=" + log)), kInstalled) << Log();
    EXPECT_EQ(FolderContents(bench.systemDir), whenTheRunBegan);
    EXPECT_FALSE(Exists(journalFolder)) << "nothing of the journal left, no kept copy forgotten";
}

TEST_F(UndoJournal, AWindowRunWithoutSystemWritesNothingAndTheHostsLaterFormsOutliveTheUndo)
{
    RemoveTree(bench.systemDir);
    {
        RunningProgram app(bench.program);
        app.WaitForMainWindow();
        app.ClickUpgrade();
        // One box, before any confirmation, as an unattended run says it.
        const MessageBoxSeen box = app.WaitForBox();
        EXPECT_EQ(box.text, L"您没有在本台计算机上安装过\"Tarvenzo3.0\"软件！");
        app.Answer(box, IDOK);
        app.WaitUntilIdle();
        EXPECT_FALSE(app.HasBox());
        EXPECT_EQ(CloseWindow(app), kNotInstalled) << "as /S ends";
    }
    EXPECT_FALSE(Exists(journalFolder)) << "no journal";
    EXPECT_FALSE(Exists(bench.systemDir));

    // System comes back with the host's own form of that name.
    MakeFolder(bench.systemDir);
    WriteTextFile(bench.Installed(L"a.tqf"), "the host's own a");
    const std::string hosts = FolderContents(bench.systemDir);
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    EXPECT_EQ(FolderContents(bench.systemDir), hosts);
}

TEST_F(UndoJournal, OneHolderOfFormsOfTheSameOldBytesHoldsBackOnlyItsOwn)
{
    WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "old a");
    WriteTextFile(bench.Installed(L"c.tqf"), "old a");
    before = FolderContents(bench.systemDir);
    const std::wstring names[] = {L"a.tqf", L"钢筋安装工程检验批.tqf", L"c.tqf"};
    const std::map<std::wstring, std::string> installed = {
        {L"a.tqf", "new a"}, {L"钢筋安装工程检验批.tqf", "new b"}, {L"c.tqf", "new c"}};
    for (const std::wstring& heldName : names)
        for (const bool shared : {true, false}) {
            SCOPED_TRACE(Utf8(heldName) + (shared ? " held for reading, shared" : " held unshared"));
            {
                UniqueFile held = shared ? HoldForReading(heldName) : HoldUnshared(heldName);
                ASSERT_TRUE(held);
                EXPECT_EQ(RunSilently(L"/S " + Quoted(L"/LOG=" + log)), kRetryLater) << Log();
            }
            for (const std::wstring& name : names)
                EXPECT_EQ(ReadTextFile(bench.Installed(name)), name == heldName ? "old a" : installed.at(name))
                    << Utf8(name);
            EXPECT_EQ(RunSilently(L"/S"), kInstalled);
            EXPECT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
            ExpectAllAsBefore();
        }
}

// Found by the sequence test: a form an undo that did not finish linked back
// is its kept copy under a second name, so an edit of the form reaches the
// kept copy too. The next undo judges it by the bytes it holds now, never
// "already back" by its name alone.
TEST_F(UndoJournal, AFormEditedAfterAnUnfinishedUndoLinkedItBackIsNeverSaidToBeBack)
{
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    {
        const UniqueFile held = HoldUnshared(L"c.tqf"); // the undo cannot remove the added form
        ASSERT_EQ(RunSilently(L"/UNDO /S"), kRetryLater);
    }
    ASSERT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "old a") << "linked back";
    WriteTextFile(bench.Installed(L"a.tqf"), "a user's a"); // in place, through the form's own name
    EXPECT_EQ(RunSilently(L"/UNDO /S"), kSomeFailed) << "a form changed since the upgrade";
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "a user's a");
    EXPECT_TRUE(Exists(journal)) << "the journal stays";
}

// Found by the sequence test: the keep of a form another program has open
// linked the form itself, and the replace then failed, leaving the kept copy a
// second name of the live form: its next edit changed the kept copy too, and
// every later run refused the form as no plain file. A held form is not kept.
TEST_F(UndoJournal, AFormHeldAtItsReplaceIsNotKeptAndItsLaterEditIsKeptAnew)
{
    {
        const UniqueFile held = HoldForReading(L"a.tqf");
        ASSERT_EQ(RunSilently(L"/S"), kRetryLater);
    }
    EXPECT_EQ(KeptCopies().size(), 1u) << "only 钢筋's old bytes are kept";
    WriteTextFile(bench.Installed(L"a.tqf"), "the host's a");
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    ASSERT_EQ(RunSilently(L"/UNDO /S"), kInstalled);
    // The forms as the second run found them; the first run's 钢筋 put back too.
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "the host's a");
    EXPECT_EQ(ReadTextFile(bench.Installed(L"钢筋安装工程检验批.tqf")), "old 钢筋");
    EXPECT_FALSE(Exists(bench.Installed(L"c.tqf")));
    EXPECT_FALSE(Exists(journal));
}
