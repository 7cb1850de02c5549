// Random sequences of runs on one installation, and of what users, the host and
// other programs do between and beside them: upgrades with one of two packages,
// undos (forced or not), checks, window runs answered yes or no, runs killed
// at one of their flushes, System gone and back, forms held with each kind of
// sharing, edited, deleted or made alike by the host, the journal held, the
// host's key deleted and made again. After every step the journal's promises
// and the record's rule are checked against what the step found and left:
// - no form of before is lost: each "before" the journal names is in System or
//   in the kept copy of its digest (J1), unless a user or the host changed the
//   form while it held that before;
// - a run's journal names as a form's "before" what it held when the run
//   began, unless it held the journal's own before or after (J6);
// - an undo that ends 0 leaves every form the journal named as that before, the
//   record as the journal kept it, and neither the journal nor its kept copies (J3, J7);
// - the record names only a form set System holds, as the run that wrote it
//   found it; a run that ends 0 installed every form; a check's 0 and 7 say
//   what System holds; a declined window run and a run without System change
//   nothing.
// A failure prints the seed and the steps so far: SEQUENCE_SEED replays them;
// SEQUENCE_STEPS sets how many steps (CI runs a sample; scripts/sequences.sh a
// long run); SEQUENCE_SHOW=1 prints the steps of a run that passes too.
#include "system/Sha256.h"
#include "system/Utf8.h"
#include "tests/e2e/UnattendedBench.h"
#include "upgrade/FormSet.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

namespace {

constexpr wchar_t kRecordParent[] = L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0";
// The sample CI runs: the same steps every time (each of the faults this test
// found first broke a promise within them); scripts/sequences.sh draws new seeds.
constexpr unsigned long kSampleSeed = 5, kSampleSteps = 120;

unsigned long NumberFromEnvironment(const wchar_t* name, unsigned long otherwise)
{
    wchar_t value[32]{};
    if (GetEnvironmentVariableW(name, value, 32) == 0)
        return otherwise;
    return std::wcstoul(value, nullptr, 10);
}

// The journal's text as the program wrote it: its forms, last state and record line.
struct JournalSeen {
    bool there = false;
    std::string text;
    struct Form {
        std::string before, after; // "-" for absent
    };
    std::map<std::wstring, Form> forms;
    std::vector<std::string> packages; // the ids of the packages whose runs it names
    std::string state = "upgrading";
    std::string record; // the record line, tab-separated fields after "record"
};

JournalSeen ReadJournalSeen(const std::wstring& path)
{
    JournalSeen seen;
    if (!Exists(path))
        return seen;
    seen.there = true;
    seen.text = ReadTextFile(path);
    std::istringstream lines(seen.text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 4 && fields[0] == "form")
            seen.forms[FromUtf8(fields[3])] = {fields[1], fields[2]};
        else if (fields.size() == 2 && fields[0] == "package")
            seen.packages.push_back(fields[1]);
        else if (fields.size() == 2 && fields[0] == "state")
            seen.state = fields[1];
        else if (!fields.empty() && fields[0] == "record")
            seen.record = line;
    }
    return seen;
}

// A form's bytes in System, or none.
using Contents = std::map<std::wstring, std::optional<std::string>>;

class Sequences : public UnattendedBench {
protected:
    const std::vector<std::wstring> names{L"a.tqf", L"钢筋安装工程检验批.tqf", L"c.tqf"};
    const std::wstring journalFolder = bench.hostDir + L"\\表格升级备份";
    const std::wstring journalPath = journalFolder + L"\\撤销日志.txt";
    const std::wstring systemAway = bench.hostDir + L"\\System.away";
    const Sha256 sha256;
    TempFolder traces;
    std::mt19937 random;
    std::vector<std::string> steps;
    bool keyThere = true;
    // The journal on disk was written since the host's key (and with it what
    // proves the journal this program's) was last made: the program may act on it.
    bool journalTrusted = true;
    // Forms a user or the host changed while they held the before the journal
    // names (never replaced, or put back by an undo), with that before's
    // digest: theirs to lose, while the journal still names it.
    std::map<std::wstring, std::string> changedByHand;

    void SetUp() override
    {
        UnattendedBench::SetUp();
        Package(1);
        WriteTextFile(bench.Installed(L"a.tqf"), "host 1");
        WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "host 1"); // the same bytes as a.tqf
        HKEY parent = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecordParent, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) ==
            ERROR_SUCCESS) {
            for (const wchar_t* key : {L"FormUpgrade", L"FormUpgradeJournals"})
                RegDeleteTreeW(parent, key);
            RegCloseKey(parent);
        }
    }

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

    std::string PackageBytes(int version, const std::wstring& name) const
    {
        const std::string base = name == L"a.tqf" ? "new a" : name == L"c.tqf" ? "new c" : "new b";
        return version == 1 ? base : base + " v2";
    }
    void Package(int version)
    {
        for (const std::wstring& name : names)
            bench.AddForm(name, PackageBytes(version, name));
    }
    int package = 1;

    // The forms in System, or in the folder System was moved to.
    Contents SystemNow(bool orMovedAway = false) const
    {
        const std::wstring folder = orMovedAway && !Exists(bench.systemDir) ? systemAway : bench.systemDir;
        Contents now;
        for (const std::wstring& name : names) {
            const std::wstring path = folder + L"\\" + name;
            now[name] = Exists(path) ? std::optional(ReadTextFile(path)) : std::nullopt;
        }
        return now;
    }
    std::string DigestOf(const std::optional<std::string>& bytes) const
    {
        return bytes ? sha256.Hex(*bytes).value : "-";
    }
    std::optional<std::wstring> FormSet() const { return RecordText(L"FormSet"); }

    // Runs the program to its end, or kills it at its Nth flush (fsync) when
    // nth is given: strace starts it, as the cut-everywhere test does. Whether
    // it was killed is said in `killed`.
    DWORD Run(const std::wstring& arguments, std::optional<int> nth, bool& killed)
    {
        killed = false;
        if (!nth)
            return RunSilently(arguments);
        const std::wstring code = traces / L"code", trace = traces / L"trace";
        RunUnix("w=/usr/lib/wine/wine64; [ -x $w ] || w=$(command -v wine64 || command -v wine); "
                "strace -f -o '" + UnixPathOf(trace) + "' -e trace=fsync -e inject=fsync:signal=KILL:when=" +
                std::to_string(*nth) + " $w '" + Utf8(bench.program) + "' " + Utf8(arguments) + " >/dev/null 2>&1; echo $? >'" +
                UnixPathOf(code) + "'");
        killed = ReadTextFile(trace).find("+++ killed by SIGKILL") != std::string::npos;
        // A Unix exit status keeps the low byte of the program's code: 1618 is 82.
        const DWORD status = static_cast<DWORD>(std::strtoul(ReadTextFile(code).c_str(), nullptr, 10));
        return status == (kRetryLater & 0xFF) ? kRetryLater : status;
    }

    // In the window: "升级", answered yes or no, every later box answered as
    // someone who does not wait (Cancel a retry, OK the closing box), then closed.
    DWORD RunInTheWindow(bool yes)
    {
        RunningProgram app(bench.program);
        app.WaitForMainWindow();
        app.ClickUpgrade();
        MessageBoxSeen box = app.WaitForBox();
        const auto has = [&](int id) { return std::find(box.buttons.begin(), box.buttons.end(), id) != box.buttons.end(); };
        bool answered = false;
        if (has(IDYES)) { // the confirmation; otherwise a box that refuses the run up front
            app.Answer(box, yes ? IDYES : IDNO);
            answered = !yes;
            if (yes)
                for (box = app.WaitForBox(); has(IDCANCEL); box = app.WaitForBox())
                    app.Answer(box, IDCANCEL);
        }
        if (!answered)
            app.Answer(box, IDOK);
        app.WaitUntilIdle();
        return CloseWindow(app);
    }

    // Holds a form as another program would for the next step: unshared, shared
    // for reading, or sharing everything.
    UniqueFile Hold(const std::wstring& path, int kind)
    {
        const DWORD share[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
        return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, share[kind], nullptr, OPEN_EXISTING, 0, nullptr));
    }

    void DeleteHostKey()
    {
        RemoveInstallationRecord();
        keyThere = false;
        journalTrusted = false;
    }
    void MakeHostKeyAgain()
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRecordParent, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        record.SetAppPath(bench.hostDir);
        keyThere = true;
    }

    // Before a user or the host changes the form at this path.
    void ChangingByHand(const std::wstring& name, const std::wstring& path)
    {
        const JournalSeen journal = ReadJournalSeen(journalPath);
        const auto listed = journal.forms.find(name);
        if (listed != journal.forms.end() &&
            DigestOf(Exists(path) ? std::optional(ReadTextFile(path)) : std::nullopt) == listed->second.before)
            changedByHand[name] = listed->second.before;
    }

    // What users and the host do between runs: a host or a System that is gone
    // comes back after a step or two.
    void BetweenRuns()
    {
        const std::wstring& name = names[static_cast<std::size_t>(Pick(3))];
        if (!keyThere && Pick(2) == 0) {
            steps.push_back("host key made again");
            return MakeHostKeyAgain();
        }
        if (!Exists(bench.systemDir)) {
            if (Pick(2) == 0) {
                steps.push_back("System back");
                ASSERT_TRUE(MoveFileExW(systemAway.c_str(), bench.systemDir.c_str(), 0));
            } else if (Pick(2) == 0) {
                steps.push_back("System made anew by the host, a.tqf = host 2");
                for (const std::wstring& each : names)
                    ChangingByHand(each, systemAway + L"\\" + each);
                RemoveTree(systemAway);
                MakeFolder(bench.systemDir);
                WriteTextFile(bench.Installed(L"a.tqf"), "host 2");
            }
            return;
        }
        const int roll = Pick(20);
        if (roll < 7) { // the host or a user writes a form: the host's bytes, or a package's
            const std::string bytes[] = {"host 1", "host 2", PackageBytes(1, name), PackageBytes(2, name)};
            const std::string& chosen = bytes[Pick(4)];
            steps.push_back("write " + Utf8(name) + " = " + chosen);
            ChangingByHand(name, bench.Installed(name));
            SetFileAttributesW(bench.Installed(name).c_str(), FILE_ATTRIBUTE_NORMAL);
            WriteTextFile(bench.Installed(name), chosen);
        } else if (roll < 9) {
            steps.push_back("delete " + Utf8(name));
            ChangingByHand(name, bench.Installed(name));
            SetFileAttributesW(bench.Installed(name).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(bench.Installed(name).c_str());
        } else if (roll < 11 && Exists(bench.Installed(name))) {
            steps.push_back("read-only " + Utf8(name));
            SetFileAttributesW(bench.Installed(name).c_str(), FILE_ATTRIBUTE_READONLY);
        } else if (roll < 14) {
            package = 3 - package;
            steps.push_back("package " + std::to_string(package));
            Package(package);
        } else if (roll == 14) {
            steps.push_back("System gone");
            ASSERT_TRUE(MoveFileExW(bench.systemDir.c_str(), systemAway.c_str(), 0));
        } else if (roll == 15 && keyThere) {
            steps.push_back("host key deleted");
            DeleteHostKey();
        }
    }

    // One run of the program, with whatever another program holds meanwhile,
    // and the checks of what it found and left.
    void OneRun()
    {
        const Contents found = SystemNow();
        const JournalSeen journalBefore = ReadJournalSeen(journalPath);
        const std::optional<std::wstring> formSetBefore = FormSet();
        const bool systemThere = Exists(bench.systemDir), journalFolderThere = Exists(journalFolder);

        std::vector<UniqueFile> held;
        std::string holding;
        if (Pick(4) == 0 && systemThere) {
            const std::wstring& name = names[static_cast<std::size_t>(Pick(3))];
            const int kind = Pick(3);
            if (UniqueFile file = Hold(bench.Installed(name), kind)) {
                held.push_back(std::move(file));
                holding = " (" + Utf8(name) + " held, " + (kind == 0 ? "unshared" : kind == 1 ? "shared for reading" : "sharing all") + ")";
            }
        } else if (Pick(10) == 0 && journalBefore.there) {
            held.emplace_back(CreateFileW(journalPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            holding = " (the journal held)";
        }
        const std::optional<int> cut = Pick(4) == 0 ? std::optional(1 + Pick(10)) : std::nullopt;
        const std::string cutText = cut ? " cut at flush " + std::to_string(*cut) : "";

        enum Kind { Upgrade, Undo, ForcedUndo, Check, WindowYes, WindowNo } kind;
        const int roll = Pick(20);
        kind = roll < 8 ? Upgrade : roll < 12 ? Undo : roll < 14 ? ForcedUndo : roll < 16 ? Check : roll < 18 ? WindowYes : WindowNo;
        const wchar_t* arguments[] = {L"/S", L"/UNDO /S", L"/UNDO /FORCE /S", L"/CHECK"};
        const char* named[] = {"/S", "/UNDO /S", "/UNDO /FORCE /S", "/CHECK", "window, yes", "window, no"};
        const bool window = kind == WindowYes || kind == WindowNo;
        steps.push_back(std::string(named[kind]) + (window ? "" : cutText) + holding);
        bool killed = false;
        const DWORD exitCode = window ? RunInTheWindow(kind == WindowYes) : Run(arguments[kind], cut, killed);
        held.clear();
        steps.back() += killed ? " -> killed" : " -> " + std::to_string(exitCode);

        const Contents left = SystemNow();
        const JournalSeen journalAfter = ReadJournalSeen(journalPath);
        const std::optional<std::wstring> formSetAfter = FormSet();
        const bool trustedBefore = journalTrusted;
        if (journalAfter.text != journalBefore.text)
            journalTrusted = true;

        // Nothing changes where nothing may: no System, no host, a check, a "no".
        if (!systemThere || !keyThere || kind == Check || kind == WindowNo) {
            EXPECT_EQ(left, found) << "System changed";
            EXPECT_EQ(journalAfter.text, journalBefore.text) << "the journal changed";
            EXPECT_EQ(formSetAfter, formSetBefore) << "the record changed";
            if (!systemThere) {
                EXPECT_EQ(Exists(journalFolder), journalFolderThere) << "a journal folder was made";
            }
        }
        // J1: every before the journal names is in System (wherever it was moved) or kept.
        const Contents wherever = SystemNow(true);
        for (const auto& [name, form] : journalAfter.forms) {
            const auto byHand = changedByHand.find(name);
            if (!journalTrusted || form.before == "-" || DigestOf(wherever.at(name)) == form.before ||
                (byHand != changedByHand.end() && byHand->second == form.before))
                continue;
            const std::wstring kept = journalFolder + L"\\" + FromUtf8(form.before);
            EXPECT_TRUE(Exists(kept) && sha256.Hex(ReadTextFile(kept)).value == form.before)
                << "the before of " << Utf8(name) << " (" << form.before.substr(0, 12) << ") is neither in System nor kept";
        }
        // J6: what a run names as a form's before.
        if ((kind == Upgrade || kind == WindowYes) && journalAfter.there && journalAfter.text != journalBefore.text) {
            const bool fresh = !journalBefore.there || journalBefore.state == "done" || !trustedBefore;
            for (const auto& [name, form] : journalAfter.forms) {
                if (!found.count(name))
                    continue;
                const std::string now = DigestOf(found.at(name));
                const auto earlier = journalBefore.forms.find(name);
                // A form already current is not changed: it keeps what the journal named.
                const bool current = found.at(name) == PackageBytes(package, name);
                const bool keepsEarlier = !fresh && earlier != journalBefore.forms.end() &&
                                          (current || now == earlier->second.before || now == earlier->second.after);
                EXPECT_EQ(form.before, keepsEarlier ? earlier->second.before : now)
                    << Utf8(name) << ": not the before it held when the run began, nor the journal's own";
            }
        }
        // An undo that ends 0 gave back every before, the record, and left no journal.
        // (An undo that finds no host, no journal, or another package's, ends 0 having nothing to do.)
        const std::string packageId = Utf8(FormSetIdOf(FormList{bench.sourceDir, names}).id);
        const bool ofThisPackage = std::find(journalBefore.packages.begin(), journalBefore.packages.end(), packageId) !=
                                   journalBefore.packages.end();
        if ((kind == Undo || kind == ForcedUndo) && exitCode == kInstalled && !killed && systemThere && keyThere &&
            journalBefore.there && ofThisPackage) {
            EXPECT_TRUE(trustedBefore) << "an undo ended 0 on a journal that nothing proves this program's";
            for (const auto& [name, form] : journalBefore.forms) {
                EXPECT_EQ(DigestOf(left.at(name)), form.before) << Utf8(name) << " is not as it was before";
            }
            // (What a journal nothing proved this program's named stays: it is never acted on.)
            EXPECT_FALSE(Exists(journalPath)) << "the journal outlived the undo";
            for (const auto& [name, form] : journalBefore.forms) {
                EXPECT_TRUE(form.before == "-" || !Exists(journalFolder + L"\\" + FromUtf8(form.before)))
                    << "the kept copy of " << Utf8(name) << " outlived the undo";
            }
            std::istringstream fields(journalBefore.record);
            std::string word, how, formSet;
            fields >> word >> how;
            std::getline(fields, formSet, '\t');
            std::getline(fields, formSet, '\t');
            if (how == "kept") {
                EXPECT_EQ(formSetAfter ? "=" + Utf8(*formSetAfter) : "-", formSet) << "the record is not as it was";
            } else if (how == "absent") {
                EXPECT_FALSE(formSetAfter) << "a record came back that was not there";
            }
        }
        // The record names what System holds, as the run that wrote it left it.
        if (formSetAfter && formSetAfter != formSetBefore && (kind == Upgrade || kind == WindowYes)) {
            EXPECT_EQ(*formSetAfter, FormSetIdOf(FormList{bench.systemDir, names}).id)
                << "the record names forms System does not hold";
        }
        const auto allCurrent = [&] {
            for (const std::wstring& name : names)
                if (left.at(name) != PackageBytes(package, name))
                    return false;
            return true;
        };
        if ((kind == Upgrade || kind == Check) && exitCode == kInstalled && !killed) {
            EXPECT_TRUE(allCurrent()) << "a run or a check ended 0 with a form not current";
        }
        if (kind == Check && exitCode == kNeedsUpgrade) {
            EXPECT_FALSE(allCurrent()) << "a check ended 7 with every form current";
        }
    }
};

TEST_F(Sequences, NoRandomSequenceOfRunsAndWhatHappensBetweenThemBreaksAPromise)
{
    const unsigned long seed = NumberFromEnvironment(L"SEQUENCE_SEED", kSampleSeed);
    const unsigned long count = NumberFromEnvironment(L"SEQUENCE_STEPS", kSampleSteps);
    random.seed(seed);
    std::printf("sequences: seed %lu, %lu steps\n", seed, count);
    for (unsigned long step = 0; step < count && !HasFailure(); ++step) {
        if (Pick(2) == 0)
            BetweenRuns();
        if (!HasFailure())
            OneRun();
    }
    if (HasFailure() || NumberFromEnvironment(L"SEQUENCE_SHOW", 0) != 0) {
        std::printf(HasFailure() ? "sequences: a promise broke; SEQUENCE_SEED=%lu replays these steps:\n"
                                 : "sequences: seed %lu, the steps:\n",
                    seed);
        for (std::size_t i = 0; i < steps.size(); ++i)
            std::printf("  %zu. %s\n", i + 1, steps[i].c_str());
    } else {
        std::printf("sequences: seed %lu, %zu steps, no promise broken\n", seed, steps.size());
    }
}

} // namespace
