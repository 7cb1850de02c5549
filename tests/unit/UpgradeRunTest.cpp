// The upgrade run on real folders and the real registry, its message boxes
// answered from a script.
#include "system/Exceptions.h"
#include "system/Handles.h"
#include "system/Utf8.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"
#include "files/PlainFile.h"
#include "upgrade/FormCheck.h"
#include "upgrade/FormList.h"
#include "upgrade/Outcomes.h"
#include "upgrade/UpgradeRun.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace {

// One box as the code under test asked for it: its text and its MB_ flags.
struct Shown {
    std::wstring text;
    unsigned flags;
};

// Answers each box with the next scripted answer and records what was shown.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::deque<int> answers = {}) : answers_(std::move(answers)) {}
    // The returned function points back at this object, so it must not outlive it. Calling Box()
    // again gives a function on the same queue and the same record, which lets Run pass one to
    // RunUpgrade and another to ShowClosingMessage.
    ProgramMessageBox Box()
    {
        return [this](const std::wstring& text, unsigned flags) {
            shown.push_back({text, flags});
            // Once the script is used up each box gets IDOK, which is neither yes nor retry.
            // Closing messages need no scripted answer, and an unscripted offer to retry counts as
            // turned down.
            if (answers_.empty())
                return IDOK;
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        };
    }
    // Grows across runs that share the object, so indexes continue from one run to the next.
    std::vector<Shown> shown;

private:
    std::deque<int> answers_;
};

// Records what the run tells its progress sink.
struct RecordedProgress : UpgradeProgress {
    int started = -1; // the form count copying began with; -1: it never began
    std::vector<int> starting, done;
    // Runs parallel to done: errors[i] belongs to the form whose index is done[i], and 0 means no
    // error.
    std::vector<unsigned long> errors;
    void Starting(int formCount) override { started = formCount; }
    void FormStarting(int index) override { starting.push_back(index); }
    void FormDone(int index, unsigned long error) override
    {
        done.push_back(index);
        errors.push_back(error);
    }
};

// Gives each case a source folder under exeDir, an installation under host and a registry record
// that points to it. A case usually calls Forms to fill the source, prepares files in system, then
// calls Run and compares the boxes, the report, the progress and the folder itself.
class UpgradeRun : public ::testing::Test {
protected:
    TempFolder exeDir;
    TempFolder host;
    // Built from exeDir, as system is from host; members are initialized in declaration order, so
    // the two folders must stay declared above.
    std::wstring source = exeDir / kSourceFolderName;
    std::wstring system = host / L"System";
    // A snapshot of the source folder, handed to the run as it is. Files added later are not in it
    // until ReadFormList is called again, and a case may edit the names by hand.
    FormList forms;
    // Not reset between runs, so a case that runs twice sees both runs' entries in the vectors.
    RecordedProgress progress;
    InstallationRecord record;

    void SetUp() override
    {
        MakeFolder(source);
        MakeFolder(system);
        record.SetAppPath(host.Path());
    }
    void TearDown() override { SetCurrentDirectoryW(exeDir.Path().c_str()); }

    // Each form's content is "new " plus its name, which lets a case tell a fresh copy from an old
    // one. Names are narrowed character by character, so they have to be plain ASCII.
    void Forms(std::initializer_list<std::wstring> names)
    {
        for (const auto& name : names)
            WriteTextFile(source + L"\\" + name, "new " + std::string(name.begin(), name.end()));
        // Read back from disk instead of taken from the arguments, so the list has the order
        // ReadFormList gives it: c, A, b becomes A, b, c.
        forms = ReadFormList(exeDir.Path());
    }
    // The run and its closing box, as the window shows them.
    UpgradeReport Run(ScriptedBoxes& boxes, const UpgradeRequest& request = {})
    {
        // A failure thrown here leaves Run before the closing box, which is why cases that expect
        // one find no box shown.
        UpgradeReport report = RunUpgrade(forms, request, progress, boxes.Box());
        ShowClosingMessage(ViewOf(report, forms.folder), report, boxes.Box());
        return report;
    }
    std::string Installed(const std::wstring& name) { return ReadTextFile(system + L"\\" + name); }
};

// Confirmation text up to the opening quote. The target path follows it, so cases either append
// the path or match only this start.
const std::wstring kConfirmPrefix = L"要将升级表格复制到\"";

} // namespace

TEST_F(UpgradeRun, NotInstalledSaysSoAndDoesNothingElse)
{
    // Undoes the record that SetUp wrote; the folders stay, so only the registry says that nothing
    // is installed.
    RemoveInstallationRecord();
    Forms({L"a.tqf"});
    ScriptedBoxes boxes;
    Run(boxes);

    // The single box is the closing message: no question came before it. ASSERT is used because
    // the next lines index into the list.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"您没有在本台计算机上安装过\"Tarvenzo3.0\"软件！");
    // The MB_ constants are signed longs and the recorded flags are unsigned, hence the
    // conversion.
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(progress.started, -1);
    EXPECT_EQ(FolderListing(system), L"");
}

TEST_F(UpgradeRun, AnsweringNoChangesNothing)
{
    Forms({L"a.tqf", L"b.tqf"});
    // An older copy is in place so that a wrongly started run would show in its content, and b.tqf
    // in the listing.
    WriteTextFile(system + L"\\a.tqf", "old a");
    ScriptedBoxes boxes({IDNO});
    EXPECT_EQ(Run(boxes).outcome, UpgradeOutcome::Declined);

    // The question is the only box; declining brings no closing message.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kConfirmPrefix + host.Path() + L"\\System\"中吗？");
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_YESNO | MB_ICONINFORMATION));
    EXPECT_EQ(Installed(L"a.tqf"), "old a");
    EXPECT_EQ(FolderListing(system), L"a.tqf");
    EXPECT_EQ(progress.started, -1);
}

TEST_F(UpgradeRun, YesCopiesEveryFormOverOldOnesAndSaysDone)
{
    // Given out of order on purpose: the names, the progress indexes and the listing below are all
    // expected sorted.
    Forms({L"c.tqf", L"A.tqf", L"b.tqf"});
    // Longer than its replacement, so a copy that wrote over the old bytes without cutting the
    // file would leave a tail behind.
    WriteTextFile(system + L"\\b.tqf", "old b, longer than the new one");
    WriteTextFile(system + L"\\other.dat", "untouched");
    ScriptedBoxes boxes({IDYES});
    const UpgradeReport report = Run(boxes);

    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(report.outcome, UpgradeOutcome::Installed);
    EXPECT_EQ(report.targetFolder, system);
    EXPECT_EQ(boxes.shown[1].text, L"升级成功");
    EXPECT_EQ(boxes.shown[1].flags, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(Installed(L"A.tqf"), "new A.tqf");
    EXPECT_EQ(Installed(L"b.tqf"), "new b.tqf");
    EXPECT_EQ(Installed(L"c.tqf"), "new c.tqf");
    EXPECT_EQ(Installed(L"other.dat"), "untouched");
    EXPECT_EQ(FolderListing(system), L"A.tqf b.tqf c.tqf other.dat"); // no temporary file left
    EXPECT_EQ(forms.names, (std::vector<std::wstring>{L"A.tqf", L"b.tqf", L"c.tqf"}));
    EXPECT_EQ(progress.started, 3);
    EXPECT_EQ(progress.starting, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(progress.done, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(progress.errors, (std::vector<unsigned long>{0, 0, 0}));
    // The run writes its record itself, while it still holds the installation's
    // lock: no other run can come between the forms and their record.
    EXPECT_EQ(report.record.change, RecordResult::Change::Written);
    EXPECT_FALSE(report.record.formSet.empty());
    // The registry must hold the very text that the report claims to have written.
    EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(report.record.formSet));
}

TEST_F(UpgradeRun, AGivenInstallationFolderIsUsedWithoutTheRegistry)
{
    RemoveInstallationRecord();
    TempFolder elsewhere;
    MakeFolder(elsewhere / L"System");
    Forms({L"a.tqf"});
    ScriptedBoxes boxes({IDYES});
    // The folder is the request's first member. With the record removed, this is the only place
    // the run can learn it from.
    const UpgradeReport report = Run(boxes, {elsewhere.Path()});
    ASSERT_EQ(boxes.shown.size(), 2u);
    // The question names the given folder with \System added, just as it does for a folder taken
    // from the registry.
    EXPECT_EQ(boxes.shown[0].text, kConfirmPrefix + elsewhere.Path() + L"\\System\"中吗？");
    EXPECT_EQ(report.outcome, UpgradeOutcome::Installed);
    EXPECT_EQ(ReadTextFile(elsewhere / L"System\\a.tqf"), "new a.tqf");
}

TEST_F(UpgradeRun, RunningTwiceCopiesAgain)
{
    Forms({L"a.tqf"});
    // A successful run shows two boxes, the question and the closing message. The IDOK in the
    // middle answers the first run's closing box, so that the second IDYES reaches the second
    // question at index 2.
    ScriptedBoxes boxes({IDYES, IDOK, IDYES});
    Run(boxes);
    // Changed between the runs, so the last check can pass only if the second run really copied.
    WriteTextFile(system + L"\\a.tqf", "changed since");
    Run(boxes);
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[2].text.rfind(kConfirmPrefix, 0), 0u);
    EXPECT_EQ(boxes.shown[3].text, L"升级成功");
    EXPECT_EQ(Installed(L"a.tqf"), "new a.tqf");
}

TEST_F(UpgradeRun, CaseTwinsAreRefusedBeforeAnyChangeNamingBoth)
{
    // Windows cannot hold both in one folder; a share or a case-sensitive folder can.
    // (Wine looks names up regardless of case, so the list is made here.)
    Forms({L"a.tqf", L"b.tqf"});
    // Only a.tqf and b.tqf exist in the source; the twin is in the list alone.
    forms.names = {L"a.tqf", L"A.TQF", L"b.tqf"};
    WriteTextFile(system + L"\\a.tqf", "old a");
    // The question is asked and answered yes before the refusal, which is the second box.
    ScriptedBoxes boxes({IDYES, IDOK});
    const UpgradeReport report = Run(boxes);
    EXPECT_EQ(report.outcome, UpgradeOutcome::CaseTwins);
    EXPECT_EQ(report.caseTwins, (std::vector<std::wstring>{L"a.tqf", L"A.TQF"}));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].text.find(L"\"a.tqf\"、\"A.TQF\""), std::wstring::npos) << Utf8(boxes.shown[1].text);
    EXPECT_EQ(Installed(L"a.tqf"), "old a");
    EXPECT_EQ(FolderListing(system), L"a.tqf") << "nothing else installed";
    // System is all that the installation folder may hold; a journal folder would be listed beside
    // it.
    EXPECT_EQ(FolderListing(host.Path()), L"System") << "no journal";
}

TEST_F(UpgradeRun, EmptyListIsNotASuccess)
{
    // The source folder exists but is empty, so the run has a valid, empty list.
    Forms({});
    ScriptedBoxes boxes({IDYES});
    Run(boxes);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, L"在文件夹\"" + source + L"\"中没有找到表格文件 (*.tqf)，没有安装任何表格。");
    EXPECT_EQ(boxes.shown[1].flags, unsigned(MB_OK | MB_ICONWARNING));
    // Zero, not -1: the run got as far as announcing its copying, with a count of no forms.
    EXPECT_EQ(progress.started, 0);
}

TEST_F(UpgradeRun, AnEmptyInstallationFolderWithNoSystemFolderOnTheDriveIsSaidFirst)
{
    // The value exists but names no folder. The outcome and the message are those of a missing
    // record.
    record.SetAppPath(L"");
    Forms({L"a.tqf"});
    ScriptedBoxes boxes({IDYES});
    EXPECT_EQ(Run(boxes).outcome, UpgradeOutcome::NotInstalled);
    ASSERT_EQ(boxes.shown.size(), 1u) << "said before anything is asked";
    EXPECT_EQ(boxes.shown[0].text, L"您没有在本台计算机上安装过\"Tarvenzo3.0\"软件！");
    EXPECT_EQ(progress.started, -1);
}

TEST_F(UpgradeRun, WrongTypeFailsBeforeAskingAndCopiesNothing)
{
    const DWORD number = 1;
    // A number where the record should hold text, to check that the type is looked at before the
    // value is used.
    record.SetAppPath(REG_DWORD, &number, sizeof number);
    Forms({L"a.tqf"});
    ScriptedBoxes boxes({IDYES});
    try {
        Run(boxes);
        // Reached only if Run returns normally, which is a failure of the case.
        FAIL() << "no failure raised";
    } catch (const ERegistryException& failure) {
        EXPECT_EQ(failure.Message(), L"Invalid data type for 'AppPath'");
    }
    // Proves the order: the record is read before the question, so the IDYES is never used.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(FolderListing(system), L"");
}

TEST_F(UpgradeRun, AMissingSystemFolderIsSaidBeforeAnythingIsAskedNeverAsSuccess)
{
    RemoveTree(system);
    Forms({L"a.tqf", L"b.tqf"});
    ScriptedBoxes boxes({IDYES});
    const UpgradeReport report = Run(boxes);
    EXPECT_EQ(report.outcome, UpgradeOutcome::NotInstalled) << "as an unattended run says it";
    // The report names the folder that is absent, here System itself, since the installation
    // folder above it still stands.
    EXPECT_EQ(report.missingFolder, system);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(progress.started, -1);
    EXPECT_FALSE(Exists(system));
    EXPECT_FALSE(Exists(host / L"表格升级备份")) << "no journal";
}

TEST_F(UpgradeRun, ATargetInUseKeepsItsOldContentAndTheOthersAreCopied)
{
    Forms({L"a.tqf", L"b.tqf", L"c.tqf"});
    WriteTextFile(system + L"\\b.tqf", "old b");
    {
        // A share mode of 0 keeps others from opening the file to read, write or delete it for as
        // long as this handle lives.
        UniqueFile inUse(CreateFileW((system + L"\\b.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(inUse);
        // Only the question is scripted. The retry box gets the default IDOK, which the run takes
        // as no retry.
        ScriptedBoxes boxes({IDYES});
        const UpgradeReport held = Run(boxes);
        // The box that offers to retry the held form, not answered "重试", then the report.
        ASSERT_EQ(boxes.shown.size(), 3u);
        EXPECT_EQ(boxes.shown[1].flags, static_cast<unsigned>(MB_RETRYCANCEL | MB_ICONWARNING));
        EXPECT_NE(boxes.shown[1].text.find(L"\nb.tqf\n"), std::wstring::npos) << Utf8(boxes.shown[1].text);
        EXPECT_NE(boxes.shown[2].text.find(L"已安装 2 个，1 个未能安装"), std::wstring::npos) << boxes.shown[2].text;
        EXPECT_NE(boxes.shown[2].text.find(L"\nb.tqf："), std::wstring::npos) << boxes.shown[2].text;
        // Only a form another program holds failed: try again later.
        EXPECT_EQ(held.outcome, UpgradeOutcome::SomeInUse);
        // Results are in list order: index 0 is a.tqf, 1 is b.tqf and 2 is c.tqf.
        ASSERT_EQ(held.forms.size(), 3u);
        EXPECT_FALSE(held.forms[0].inUse);
        EXPECT_TRUE(held.forms[1].inUse);
        EXPECT_EQ(Installed(L"c.tqf"), "new c.tqf");

        // Held, and another failing for another reason: a folder stands where c.tqf goes.
        DeleteFileW((system + L"\\c.tqf").c_str());
        // The first run installed c.tqf as a file, so that file is deleted before a folder can
        // take its name.
        MakeFolder(system + L"\\c.tqf");
        ScriptedBoxes again({IDYES});
        const UpgradeReport mixed = Run(again);
        // One failure for another reason outweighs the held form: waiting alone would not finish
        // this upgrade.
        EXPECT_EQ(mixed.outcome, UpgradeOutcome::SomeFailed);
        EXPECT_TRUE(mixed.forms[1].inUse);
        EXPECT_EQ(mixed.forms[2].status, FormStatus::Failed);
        EXPECT_FALSE(mixed.forms[2].inUse);
        RemoveTree(system + L"\\c.tqf");
    }
    // Checked after the block has closed the handle, because b.tqf cannot be opened for reading
    // before that.
    EXPECT_EQ(Installed(L"a.tqf"), "new a.tqf");
    EXPECT_EQ(Installed(L"b.tqf"), "old b");
    EXPECT_EQ(FolderListing(system), L"a.tqf b.tqf");
}

TEST_F(UpgradeRun, UnattendedAnInstallationWhoseFoldersAreGoneIsNotInstalled)
{
    Forms({L"a.tqf"});
    struct Case {
        const char* what;
        std::wstring removed;
    };
    // The removals add up: first System goes, then the whole installation folder. In the second
    // round both are absent and the report has to name the outer one.
    for (const Case& c : {Case{"System folder gone", system}, Case{"installation folder gone", host.Path()}}) {
        SCOPED_TRACE(c.what);
        RemoveTree(c.removed);
        ScriptedBoxes boxes;
        // Called directly with the second member set to true, which makes the run unattended.
        // ShowClosingMessage is not called either, so no box at all may appear.
        const UpgradeReport report = RunUpgrade(forms, {std::nullopt, true}, progress, boxes.Box());
        EXPECT_EQ(report.outcome, UpgradeOutcome::NotInstalled);
        EXPECT_EQ(report.missingFolder, c.removed);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(progress.started, -1);
        EXPECT_FALSE(Exists(system)) << "nothing is created";
    }
    // With someone to confirm it, the window says the same, before it asks.
    ScriptedBoxes boxes({IDNO});
    // The folders are still gone from the loop above, so this run meets the same state with the
    // question allowed.
    EXPECT_EQ(Run(boxes).outcome, UpgradeOutcome::NotInstalled);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(UpgradeRun, ALongFailureListIsCutWithACountOfTheRest)
{
    // A folder at each target's name: every form fails.
    for (int i = 0; i < 15; ++i) {
        // Numbers run from 10 to 24, so they all have two digits and sorting by name equals
        // sorting by number.
        WriteTextFile(source + L"\\form" + std::to_wstring(10 + i) + L".tqf", "x");
        MakeFolder(system + L"\\form" + std::to_wstring(10 + i) + L".tqf");
    }
    forms = ReadFormList(exeDir.Path());
    ScriptedBoxes boxes({IDYES});
    Run(boxes);
    // The question and the report, with no offer to retry between them, because a folder in the
    // way is not a form in use.
    ASSERT_EQ(boxes.shown.size(), 2u);
    const std::wstring& report = boxes.shown[1].text;
    EXPECT_NE(report.find(L"\nform19.tqf："), std::wstring::npos) << report;
    // Ten names are listed, form10 to form19. The other five, form20 to form24, appear only as the
    // count 5.
    EXPECT_EQ(report.find(L"\nform20.tqf："), std::wstring::npos) << report;
    EXPECT_NE(report.find(L"另有 5 个表格未能安装"), std::wstring::npos) << report;
}

TEST_F(UpgradeRun, ATargetHeldForAMomentIsInstalledOnceLetGo)
{
    Forms({L"a.tqf", L"b.tqf"});
    WriteTextFile(system + L"\\a.tqf", "old a");
    UniqueFile held(CreateFileW((system + L"\\a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    std::thread letGo([&] {
        // Long enough for the run to meet the held file first, so it must keep trying by itself to
        // succeed.
        Sleep(1500);
        held.reset();
    });
    ScriptedBoxes boxes({IDYES});
    const UpgradeReport report = Run(boxes);
    // Joined before the assertions: an ASSERT that fails returns from the function, and destroying
    // a thread that is still joinable ends the process.
    letGo.join();
    // Two boxes show that the wait stayed silent: nobody was asked to retry.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, L"升级成功");
    EXPECT_EQ(report.outcome, UpgradeOutcome::Installed);
    EXPECT_EQ(Installed(L"a.tqf"), "new a.tqf");
    EXPECT_EQ(FolderListing(system), L"a.tqf b.tqf");
}

TEST_F(UpgradeRun, AFormWithA240CharacterNameInstallsOverAnOlderCopy)
{
    const std::wstring name = std::wstring(236, L'x') + L".tqf";
    ASSERT_EQ(name.size(), 240u);
    Forms({name, L"a.tqf"});
    WriteTextFile(system + L"\\" + name, "older copy");
    ScriptedBoxes boxes({IDYES});
    EXPECT_EQ(Run(boxes).outcome, UpgradeOutcome::Installed) << boxes.shown.back().text;
    EXPECT_EQ(Installed(name), "new " + std::string(name.begin(), name.end()));
    EXPECT_EQ(FolderListing(system), L"a.tqf " + name);
}

TEST_F(UpgradeRun, LeftoversOfACutOffRunAreRemovedAndNothingElse)
{
    Forms({L"a.tqf"});
    const std::wstring leftover = L"~fu00001F2C0003.tmp";
    const std::wstring inUse = L"~fu00001F2C0004.tmp"; // another run is still writing it
    // Each name breaks the pattern in one way: an added suffix, a thirteenth digit, letters that
    // are not hex digits, another extension, no leading tilde.
    const std::vector<std::wstring> lookAlikes{L"~fu00001F2C0003.tmp.bak", L"~fu00001F2C00031.tmp",
                                               L"~fuXYZ01F2C0003.tmp", L"~fu00001F2C0003.tqf", L"fu00001F2C0003.tmp"};
    for (const auto& name : lookAlikes)
        WriteTextFile(system + L"\\" + name, "not ours");
    WriteTextFile(system + L"\\" + leftover, "half a form");
    WriteTextFile(system + L"\\" + inUse, "being written");
    // Deletion is shared, so a plain delete would go through even while this handle is open. The
    // run has to notice the writer in another way and leave the file alone.
    UniqueFile writing(CreateFileW((system + L"\\" + inUse).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writing);

    ScriptedBoxes boxes({IDYES});
    const UpgradeReport report = Run(boxes);
    EXPECT_EQ(report.outcome, UpgradeOutcome::Installed);
    // Only the abandoned file counts; the one being written and the look-alikes do not.
    EXPECT_EQ(report.leftoversRemoved, 1);
    EXPECT_FALSE(Exists(system + L"\\" + leftover));
    EXPECT_TRUE(Exists(system + L"\\" + inUse));
    for (const auto& name : lookAlikes)
        EXPECT_EQ(ReadTextFile(system + L"\\" + name), "not ours") << std::string(name.begin(), name.end());
}

TEST_F(UpgradeRun, ATargetThatAlreadyHoldsTheFormIsLeftUntouched)
{
    Forms({L"a.tqf", L"b.tqf"});
    const std::string formA = ReadTextFile(source + L"\\a.tqf");
    WriteTextFile(system + L"\\a.tqf", formA);
    // The third field is the day of the week, not the day of the month: 4 is Thursday, and the 2
    // after it is the day.
    const SYSTEMTIME longAgo{2020, 1, 4, 2, 3, 4, 5, 0};
    FILETIME written{};
    ASSERT_TRUE(SystemTimeToFileTime(&longAgo, &written));
    {
        UniqueFile file(CreateFileW((system + L"\\a.tqf").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        // The last argument is the time of the last write; null leaves the creation and access
        // times as they are.
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
    }
    // A program that has the form loaded holds it open for reading.
    UniqueFile reader(CreateFileW((system + L"\\a.tqf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    // This handle shares reading only, so the run can compare the file but cannot write or replace
    // it. Success therefore depends on seeing that the content is already right.
    ASSERT_TRUE(reader);
    ScriptedBoxes boxes({IDYES});
    const UpgradeReport report = Run(boxes);

    EXPECT_EQ(report.outcome, UpgradeOutcome::Installed);
    EXPECT_EQ(boxes.shown.back().text, L"升级成功");
    ASSERT_EQ(report.forms.size(), 2u);
    EXPECT_EQ(report.forms[0].status, FormStatus::Current);
    EXPECT_EQ(report.forms[1].status, FormStatus::Installed);
    FILETIME after{};
    ASSERT_TRUE(GetFileTime(reader.get(), nullptr, nullptr, &after));
    EXPECT_EQ(CompareFileTime(&after, &written), 0) << "the current form was not written";
    // A form that needed no copy is still reported as done, so the progress reaches its full
    // count.
    EXPECT_EQ(progress.done, (std::vector<int>{0, 1}));
}

TEST_F(UpgradeRun, ATargetThatDiffersInAnyWayIsReplaced)
{
    const std::string form = "new a.tqf" + std::string(200 * 1024, 'x'); // more than one chunk
    struct Case {
        const char* what;
        std::string target;
    };
    std::string lastByteChanged = form;
    // The form has 9 + 204800 = 204809 bytes, and the one changed is at index 204807. A comparison
    // that stopped at the size or at the first chunk would take the files for equal.
    lastByteChanged[lastByteChanged.size() - 2] = 'y';
    const Case cases[] = {
        {"same size, one byte changed near its end", lastByteChanged},
        {"longer", form + "z"},
        {"shorter", form.substr(0, form.size() - 1)},
        {"empty", ""},
    };
    // Written directly because Forms would give the file its own short content; the list is then
    // read again to match.
    WriteTextFile(source + L"\\a.tqf", form);
    forms = ReadFormList(exeDir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round left the correct form here, so each round has to put its own wrong
        // target in place.
        WriteTextFile(system + L"\\a.tqf", c.target);
        ScriptedBoxes boxes({IDYES});
        const UpgradeReport report = Run(boxes);
        ASSERT_EQ(report.forms.size(), 1u);
        EXPECT_EQ(report.forms[0].status, FormStatus::Installed);
        EXPECT_EQ(Installed(L"a.tqf"), form);
    }
}

TEST_F(UpgradeRun, UnattendedARecordWithoutAFolderIsUnusableAndNothingIsWritten)
{
    Forms({L"a.tqf"});
    for (const RecordWithoutAFolder& c : kRecordsWithoutAFolder) {
        SCOPED_TRACE(c.what);
        // Puts the registry record into the state that this entry describes, replacing the one
        // from SetUp or from the round before.
        c.prepare(record);
        ScriptedBoxes boxes({IDYES});
        try {
            RunUpgrade(forms, {std::nullopt, true}, progress, boxes.Box());
            FAIL() << "no failure raised";
        } catch (const ERegistryException& failure) {
            // Unattended, the run raises an error that names the value. The attended run after the
            // loop meets the last of these records and reports it as not installed instead.
            EXPECT_NE(failure.Message().find(L"AppPath 为空或不存在"), std::wstring::npos);
        }
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(progress.started, -1);
    }
    // With someone to confirm it, the window says so too, before it asks.
    ScriptedBoxes boxes({IDNO});
    EXPECT_EQ(Run(boxes).outcome, UpgradeOutcome::NotInstalled);
    // at(0) throws if no box was shown, where plain indexing would be undefined.
    EXPECT_EQ(boxes.shown.at(0).text, L"您没有在本台计算机上安装过\"Tarvenzo3.0\"软件！");
}

TEST_F(UpgradeRun, TheCheckSaysWhatEveryRunWouldSay)
{
    // A check never says "needs the upgrade" (7) where a run would refuse a
    // form (3), or wait for it (1618).
    Forms({L"a.tqf", L"b.tqf"});
    TempFolder outside;
    WriteTextFile(outside / L"secret", "someone else's");
    // Captures by reference, so each call sees the current forms.names, including the list
    // replaced near the end.
    const auto check = [&] { return CheckForms(forms, {std::nullopt, true}, progress); };

    // a.tqf becomes a second name for a file outside the installation; writing into it would
    // change that file too. Both must be on one volume for the link to be made.
    ASSERT_TRUE(CreateHardLinkW((system + L"\\a.tqf").c_str(), (outside / L"secret").c_str(), nullptr));
    UpgradeReport checked = check();
    EXPECT_EQ(checked.outcome, UpgradeOutcome::SomeUnchecked) << "a form that is another file's second name";
    ASSERT_EQ(checked.forms.size(), 2u);
    EXPECT_EQ(checked.forms[0].status, FormStatus::Unchecked);
    EXPECT_EQ(checked.forms[0].error, kNotAPlainFile);
    EXPECT_EQ(ViewOf(checked, forms.folder).exitCode, 3);
    // Removes only this name; the file outside keeps its own.
    ASSERT_TRUE(DeleteFileW((system + L"\\a.tqf").c_str()));

    WriteTextFile(system + L"\\a.tqf", "old a");
    {
        const UniqueFile held(CreateFileW((system + L"\\a.tqf").c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          0, nullptr));
        // Held without sharing reads, as the host holds its forms, it cannot be read at all.
        const UniqueFile unshared(CreateFileW((system + L"\\b.tqf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                              nullptr));
        ASSERT_TRUE(unshared);
        checked = check();
        // a.tqf can be read and is out of date, yet the form in use decides the outcome: a run now
        // would have to wait.
        EXPECT_EQ(checked.outcome, UpgradeOutcome::SomeInUse);
        EXPECT_TRUE(checked.forms[1].inUse);
        EXPECT_EQ(ViewOf(checked, forms.folder).exitCode, 1618);
    }
    // With both handles closed, the old a.tqf and the empty b.tqf can be read, and both differ
    // from their forms.
    EXPECT_EQ(check().outcome, UpgradeOutcome::SomeOutdated);

    forms.names = {L"a.tqf", L"A.TQF", L"b.tqf"};
    checked = check();
    EXPECT_EQ(checked.outcome, UpgradeOutcome::CaseTwins);
    // The same code as for the linked file above, since a run would refuse in either case.
    EXPECT_EQ(ViewOf(checked, forms.folder).exitCode, 3);
}
