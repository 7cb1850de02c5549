// Cut at every write: the program killed at each call by which it changes a
// file or the registry, then the journal's promises checked on what the cut
// left, after an undo, and after a second run and an undo:
// - the record never names a form set that is not in System;
// - an undo brings System back byte for byte, and the record as it was;
// - once an undo has finished, nothing of the program's is left behind.
//
// Under Wine the program writes files itself (write, pwrite64, fsync, ...),
// while wineserver creates, renames, links and deletes files and changes the
// registry on a request the program writes to its pipe (write, writev): every
// such call is a cut point. strace starts the program and kills it at the Nth
// call of one kind, counted per thread from its first instruction; a census of
// an uncut run says which Ns fall in the run's work (from the moment it first
// names the installation folder). Attached to a running program instead, strace
// would count from wherever its start-up had got to, a hundred calls more or
// less each time. A few calls still vary from run to run (a wait, a retry), so
// N is not the same call every time: each cut records the call it landed on, by what it is
// (its kind, its request or first bytes, and how many such calls came before it
// in the work), and a whole sweep cuts again at each of the census's calls that
// no cut landed on, its N moved as cuts nearest to it were seen to move. The
// summary says how many of the census's calls were cut; a whole sweep fails
// while any is not. States that are the same (files and record) are checked once.
//
// CI cuts a sample (the first and last N of each kind and a few between);
// CUT_EVERYWHERE=all cuts at every N, as scripts/cut-everywhere.sh does.
#include "tests/e2e/UnattendedBench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The calls a cut is made at.
const char* const kCutCalls[] = {"write", "writev", "pwrite64", "fsync", "fdatasync", "ftruncate", "utimensat"};
// A sample cuts this many Ns of each kind of call: its first, its last, and
// evenly between.
constexpr int kSamplePerKind = 4;
// A whole sweep goes this far past each kind's census, for runs that make more calls.
constexpr int kPastTheCensus = 20;
// A whole sweep cuts again at most this many times for each of the census's
// calls that no cut landed on.
constexpr std::size_t kTriesPerMissedCall = 12;
// A run held at its record: the flush of its journal's last text (its last
// fsync before the record) made to last this many microseconds, and waited
// for this many milliseconds at most.
constexpr int kHeldFor = 30000000, kHeldRunLimit = 120000;

const wchar_t kRecordParent[] = L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0";

bool WholeSweep()
{
    wchar_t value[8]{};
    return GetEnvironmentVariableW(L"CUT_EVERYWHERE", value, 8) == 3 && std::wstring(value) == L"all";
}

struct CutPoint {
    std::string call;
    int nth = 0;         // counted per kind in the program's main thread, as strace counts
    std::string request; // for a request to wineserver: its code, the first bytes written
};

// One call of the program's main thread, as strace shows it.
struct Call {
    CutPoint point; // its kind, its number among the thread's calls of that kind, its request
    int work = -1;  // its place among the calls since the run first named the installation folder
    // Within the work, what the call is, the same in every run that makes it:
    // its kind, its request (or first bytes), and its count among such calls.
    std::string place;
    std::string line;
};

// What a traced run of the program did: its main thread's calls in order, and
// whether it was killed at the point asked.
struct Trace {
    std::vector<Call> calls;
    bool killed = false;
};

// The calls of the traced thread in strace's output, and whether it was killed.
Trace TraceOf(const std::string& output, const std::string& thread)
{
    Trace trace;
    std::istringstream lines(output);
    const std::regex call(R"(^(\d+) +([a-z0-9_]+)\((.*))");
    const std::regex request(R"(^\d+, (?:\[\{iov_base=)?"((?:\\x[0-9a-f]{2}){4}))");
    std::map<std::string, int> counted;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("+++ killed by SIGKILL") != std::string::npos)
            trace.killed = true;
        std::smatch match;
        if (!std::regex_search(line, match, call) || match[1].str() != thread)
            continue;
        Call seen{{match[2].str(), ++counted[match[2].str()], ""}, -1, "", line};
        const std::string rest = match[3].str();
        if (std::smatch code; std::regex_search(rest, code, request))
            seen.point.request = code[1].str();
        trace.calls.push_back(std::move(seen));
    }
    return trace;
}

// The drift to try next for a call at this N of its kind: around the drift
// seen nearest to it (where cuts landed: the census's N of the call landed on,
// and how far the cut's N was from it), that drift, one more or one less,
// whichever was tried the fewest times. A busy machine makes each run wait a
// call more or less here and there, so the same N is worth trying again.
int NextDrift(const std::multimap<int, int>& seen, int nth, const std::map<int, int>& triesOfDrift)
{
    std::optional<std::pair<int, int>> nearest; // how far from the call, the drift seen there
    for (const auto& [at, by] : seen)
        if (const std::pair<int, int> candidate{std::abs(at - nth), by}; !nearest || candidate.first < nearest->first)
            nearest = candidate;
    const int around = nearest ? nearest->second : 0;
    const auto tries = [&](int by) {
        const auto found = triesOfDrift.find(by);
        return found == triesOfDrift.end() ? 0 : found->second;
    };
    int best = around;
    for (const int by : {around + 1, around - 1})
        if (tries(by) < tries(best))
            best = by;
    return best;
}

// The text strace shows for these UTF-16 characters in a buffer, with -xx.
std::string EscapedUtf16(const std::wstring& text)
{
    std::string escaped;
    char byte[8];
    for (const wchar_t c : text)
        for (const unsigned value : {unsigned(c) & 0xFF, unsigned(c) >> 8}) {
            std::snprintf(byte, sizeof byte, "\\x%02x", value);
            escaped += byte;
        }
    return escaped;
}

class CutEverywhere : public UnattendedBench {
protected:
    TempFolder traces;
    std::wstring journalFolder = bench.hostDir + L"\\表格升级备份";

    void SetUp() override
    {
        UnattendedBench::SetUp();
        bench.AddForm(L"c.tqf", "new c"); // added by the run
    }

    // The host as the package finds it: two forms it replaces, one it does not
    // have, no record of the installed forms and no journal.
    void FreshHost()
    {
        RemoveTree(journalFolder);
        RemoveTree(bench.systemDir);
        MakeFolder(bench.systemDir);
        WriteTextFile(bench.Installed(L"a.tqf"), "old a");
        WriteTextFile(bench.Installed(L"钢筋安装工程检验批.tqf"), "old b");
        WriteTextFile(bench.Installed(L"keep.tqf"), "not the package's");
        HKEY parent = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecordParent, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent),
                  ERROR_SUCCESS);
        for (const wchar_t* key : {L"FormUpgrade", L"FormUpgradeJournals"})
            RegDeleteTreeW(parent, key);
        RegCloseKey(parent);
    }
    // The package's forms, version 1 or 2.
    void Package(int version)
    {
        const std::string mark = version == 1 ? "" : " v2";
        bench.AddForm(L"a.tqf", "new a" + mark);
        bench.AddForm(L"钢筋安装工程检验批.tqf", "new b" + mark);
        bench.AddForm(L"c.tqf", "new c" + mark);
    }

    // Everything the promises speak of, as text: System's files, the journal
    // folder's, and the record.
    std::string Record() const
    {
        std::string text;
        for (const wchar_t* name : {L"FormSet", L"Forms", L"Installed", L"Version"})
            if (const auto value = ReadRecord(name))
                text += Utf8(name) + "=" + (value->type == REG_DWORD ? std::to_string(value->number) : Utf8(value->text)) + ";";
        return text;
    }
    std::optional<std::wstring> FormSet() const { return RecordText(L"FormSet"); }
    // What tells two cut states apart: not the times a record or a journal holds.
    std::string StateKey() const
    {
        std::string journal = Exists(journalFolder + L"\\撤销日志.txt") ? ReadTextFile(journalFolder + L"\\撤销日志.txt") : "";
        journal = std::regex_replace(journal, std::regex("record[^\n]*\n"), "");
        const auto set = FormSet();
        return FolderContents(bench.systemDir) + "|" + Utf8(Exists(journalFolder) ? FolderListing(journalFolder) : L"-") +
               "|" + journal + "|" + (set ? Utf8(*set) : "-");
    }

    // The program with these arguments under strace, which starts it (through
    // Wine's loader, as `wine64 Project1.exe` would) and so traces it from its
    // first instruction: each kind of call is counted from the same call in
    // every run. wineserver and the desktop already run, outside the trace.
    // With strace's injection when one is given ("write:signal=KILL:when=9");
    // meanwhile() is called while it runs.
    Trace Traced(const std::wstring& arguments, const std::string& inject = "",
                 const std::function<void()>& meanwhile = {})
    {
        std::string calls;
        for (const char* call : kCutCalls) {
            calls += calls.empty() ? "" : ",";
            calls += call;
        }
        const std::wstring output = traces / L"trace.txt", errors = traces / L"strace.txt", done = traces / L"done";
        for (const std::wstring& file : {output, errors, done})
            DeleteFileW(file.c_str());
        std::string command = "w=/usr/lib/wine/wine64; [ -x $w ] || w=$(command -v wine64 || command -v wine); "
                              "strace -f -s 512 -xx -o '" + UnixPathOf(output) + "' -e trace=" + calls;
        if (!inject.empty())
            command += " -e inject=" + inject;
        command += " $w '" + Utf8(bench.program) + "' " + Utf8(arguments) + " 2>'" + UnixPathOf(errors) + "'";
        StartUnix(command, done);
        if (meanwhile)
            meanwhile();
        for (int waited = 0; !Exists(done); waited += 20) {
            if (waited > 240000)
                throw std::runtime_error("strace did not end");
            Sleep(20);
        }
        // The program's thread that does the work: the first to name the
        // installation folder (a 32-bit program runs in a process the 64-bit
        // loader starts), else the first to call.
        const std::string text = ReadTextFile(output);
        const std::string host = EscapedUtf16(L"\\" + bench.hostDir.substr(bench.hostDir.rfind(L'\\') + 1));
        const std::size_t naming = text.find(host);
        const std::size_t lineStart = naming == std::string::npos ? 0 : text.rfind('\n', naming) + 1;
        Trace trace = TraceOf(text, text.substr(lineStart, text.find(' ', lineStart) - lineStart));
        int work = -1;
        std::map<std::string, int> such;
        for (Call& call : trace.calls) {
            if (work >= 0 || call.line.find(host) != std::string::npos)
                ++work;
            call.work = work;
            if (work >= 0) {
                const std::string what = call.point.call + " " + call.point.request;
                call.place = what + " #" + std::to_string(++such[what]);
            }
        }
        return trace;
    }

    // The points of a run: every call of its main thread from the moment it first
    // names the installation folder (before that it only starts up), as most
    // runs make them: a run that waited once more than others has a call they
    // never make, so the census is the first of up to three uncut runs, each
    // on the host as prepare() leaves it, whose calls another one makes alike.
    std::vector<Call> Census(const std::function<void()>& prepare, const std::wstring& arguments)
    {
        constexpr int kRunsAtMost = 3;
        const auto placesOf = [](const std::vector<Call>& calls) {
            std::vector<std::string> places;
            for (const Call& call : calls)
                places.push_back(call.place);
            return places;
        };
        std::vector<std::vector<Call>> runs;
        for (int run = 0; run < kRunsAtMost; ++run) {
            prepare();
            Trace census = Traced(arguments);
            EXPECT_FALSE(census.killed);
            std::erase_if(census.calls, [](const Call& call) { return call.work < 0; });
            EXPECT_FALSE(census.calls.empty()) << "the run never named its installation folder";
            for (const std::vector<Call>& earlier : runs)
                if (placesOf(earlier) == placesOf(census.calls))
                    return earlier;
            runs.push_back(std::move(census.calls));
        }
        std::printf("cut-everywhere: no two of %d uncut runs made the same calls; the first is the census\n", kRunsAtMost);
        return runs.front();
    }

    // The last call of this kind before the first that names this: flushes
    // are as many in every run, where requests to wineserver vary.
    std::optional<CutPoint> LastCallBefore(const std::wstring& arguments, const std::string& kind, const std::wstring& name)
    {
        const std::string escaped = EscapedUtf16(name);
        std::optional<CutPoint> last;
        for (const Call& call : Traced(arguments).calls) {
            if (call.line.find(escaped) != std::string::npos)
                return last;
            if (call.point.call == kind)
                last = call.point;
        }
        return std::nullopt;
    }

    // Whether a text of the journal is being written beside it (the program
    // holds it unshared until it is put in place).
    bool JournalBeingWritten() const
    {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((journalFolder + L"\\~*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        FindClose(search);
        return true;
    }

    // The Ns a sweep cuts at, for each kind of call: every one of the census's
    // work and a few past it, or a sample.
    static std::vector<CutPoint> PointsOf(const std::vector<Call>& census)
    {
        std::map<std::string, std::pair<int, int>> range; // each kind's first and last N in the work
        for (const Call& call : census) {
            auto [at, added] = range.try_emplace(call.point.call, call.point.nth, call.point.nth);
            at->second.second = call.point.nth;
        }
        std::vector<CutPoint> points;
        for (const auto& [kind, ends] : range) {
            std::set<int> picked;
            if (WholeSweep())
                for (int nth = ends.first; nth <= ends.second + kPastTheCensus; ++nth)
                    picked.insert(nth);
            else
                for (int step = 0; step < kSamplePerKind; ++step)
                    picked.insert(ends.first + (ends.second - ends.first) * step / (kSamplePerKind - 1));
            for (const int nth : picked)
                points.push_back({kind, nth, ""});
        }
        return points;
    }

    // What a sweep saw, for its summary.
    struct Sweep {
        std::size_t census = 0, points = 0, cut = 0, states = 0;
        std::set<std::string> placesCut; // the places that a cut landed on
    };

    // Cuts `arguments` at every point of the sweep, each time on the host as
    // prepare() leaves it. Each state not seen before is checked by every check
    // in turn, the cut made again before each after the first (which may land
    // a few calls away: any cut must keep the rules).
    using Check = std::function<void(const std::string& where)>;
    Sweep CutAtEveryPoint(const char* what, const std::function<void()>& prepare, const std::wstring& arguments,
                          const std::vector<Check>& checks)
    {
        const std::vector<Call> census = Census(prepare, arguments);
        Sweep sweep;
        sweep.census = census.size();
        std::set<std::string> seen;
        // For each kind of call, where cuts landed: the census's N of the call
        // a cut landed on, and how far the cut's own N was from it.
        std::map<std::string, std::multimap<int, int>> drift;
        std::map<std::string, int> censusNth;
        for (const Call& call : census)
            censusNth[call.place] = call.point.nth;
        // What the cut landed on, or nothing when the run ended before it.
        const auto cutAt = [&](const CutPoint& point) -> std::optional<Call> {
            ++sweep.points;
            prepare();
            const std::string inject = point.call + ":signal=KILL:when=" + std::to_string(point.nth);
            const Trace trace = Traced(arguments, inject);
            if (!trace.killed)
                return std::nullopt; // this run ended before its Nth call of that kind
            ++sweep.cut;
            const Call landed = trace.calls.back();
            sweep.placesCut.insert(landed.place);
            if (const auto nth = censusNth.find(landed.place); nth != censusNth.end())
                drift[point.call].emplace(nth->second, point.nth - nth->second);
            if (!seen.insert(StateKey()).second)
                return landed;
            ++sweep.states;
            const std::string where = std::string(what) + " cut at " + inject + " (call " + std::to_string(landed.work) +
                                      " of the work: " + landed.place + ")";
            for (std::size_t i = 0; i < checks.size() && !HasFailure(); ++i) {
                if (i > 0) {
                    prepare();
                    Traced(arguments, inject);
                }
                checks[i](where);
            }
            return landed;
        };
        for (const CutPoint& point : PointsOf(census)) {
            cutAt(point);
            if (HasFailure())
                break; // the first broken promise says enough
        }
        // Each call of the census no cut landed on, cut again at its N moved by
        // the drift seen nearest to it among calls of its kind, each try's own
        // landing counted too: the calls a wait or a retry adds shift every
        // later N alike, the same in runs that wait at the same place, and a
        // run that waits less lands on it at the N another missed.
        std::map<std::string, std::string> retried; // for each call retried, where its cuts landed
        if (WholeSweep())
            for (const Call& call : census) {
                std::map<int, int> triesOfDrift;
                for (std::size_t tries = 0;
                     tries < kTriesPerMissedCall && !HasFailure() && !sweep.placesCut.contains(call.place); ++tries) {
                    const int by = NextDrift(drift[call.point.call], call.point.nth, triesOfDrift);
                    ++triesOfDrift[by];
                    const int nth = call.point.nth + by;
                    const std::optional<Call> landed = cutAt({call.point.call, nth, ""});
                    retried[call.place] += " when=" + std::to_string(nth) + ": " + (landed ? landed->place : "not cut") + ";";
                }
            }
        std::size_t censusCut = 0;
        std::string missed;
        for (const Call& call : census)
            if (sweep.placesCut.contains(call.place))
                ++censusCut;
            else if (missed.size() < 4000)
                missed += "  " + call.place + " (when=" + std::to_string(call.point.nth) + " in the census) landed on:" +
                          retried[call.place] + "\n";
        std::printf("cut-everywhere: %s: %zu calls in the census's work, %zu points tried, %zu cut, %zu of the "
                    "census's calls cut, %zu distinct states checked\n",
                    what, sweep.census, sweep.points, sweep.cut, censusCut, sweep.states);
        if (WholeSweep() && !missed.empty())
            std::printf("cut-everywhere: %s: the census's calls no cut landed on:\n%s", what, missed.c_str());
        std::fflush(stdout);
        // A whole sweep proves every point: a call no cut landed on is a state unchecked.
        if (WholeSweep() && !HasFailure()) {
            EXPECT_EQ(censusCut, sweep.census) << what << ": the census's calls no cut landed on:\n" << missed;
        }
        return sweep;
    }

    void SweepARun(bool earlier);

    // The log an undo of the checks writes, read and removed by ExpectUndone.
    std::wstring UndoLog() const { return traces / L"undo.log"; }
    DWORD Undo() { return RunSilently(L"/UNDO /S /LOG=\"" + UndoLog() + L"\""); }

    // The record claims nothing that is not in System: no FormSet, or the one
    // before with System as before, or the one after with System as after.
    void ExpectRecordHolds(const std::string& where, const std::optional<std::wstring>& setBefore,
                           const std::string& systemBefore, const std::optional<std::wstring>& setAfter,
                           const std::string& systemAfter)
    {
        const auto set = FormSet();
        if (!set)
            return;
        const std::string system = FolderContents(bench.systemDir);
        EXPECT_TRUE((set == setBefore && system == systemBefore) || (set == setAfter && system == systemAfter))
            << where << ": FormSet " << Utf8(*set) << " over\n" << system;
    }
    // After an undo finished: System and the record as before, and no file of
    // the program's left: no journal where there was none before, no temporary file.
    void ExpectUndone(const std::string& where, DWORD exitCode, const std::string& systemBefore,
                      const std::string& recordBefore, bool journalBefore)
    {
        // What the undo said of itself, with any failure below.
        const std::string undoLog = Exists(UndoLog()) ? ReadTextFile(UndoLog()) : "(no log)";
        DeleteFileW(UndoLog().c_str());
        const testing::ScopedTrace logged(__FILE__, __LINE__, "the undo's log:\n" + undoLog);
        EXPECT_EQ(exitCode, kInstalled) << where;
        EXPECT_EQ(FolderContents(bench.systemDir), systemBefore) << where;
        EXPECT_EQ(Record(), recordBefore) << where;
        const std::string left = Exists(journalFolder) ? Utf8(FolderListing(journalFolder)) : "";
        if (!journalBefore) {
            EXPECT_FALSE(Exists(journalFolder)) << where << ": " << left;
        } else {
            EXPECT_EQ(left.find('~'), std::string::npos) << where << ": " << left;
        }
    }
};

} // namespace

// A run cut anywhere, on a fresh host or one whose earlier upgrade left its
// record and journal: its record holds, an undo puts all back, and so does an
// undo after a second run has finished what the cut left.
void CutEverywhere::SweepARun(bool earlier)
{
    std::string recordBefore; // as each host was prepared: an earlier upgrade's record holds its time
    const auto prepare = [&] {
        FreshHost();
        if (earlier) {
            Package(1);
            ASSERT_EQ(RunSilently(L"/S"), kInstalled);
        }
        Package(2);
        recordBefore = Record();
    };
    prepare();
    const std::string systemBefore = FolderContents(bench.systemDir);
    const auto setBefore = FormSet();
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string systemAfter = FolderContents(bench.systemDir);
    const auto setAfter = FormSet();
    ASSERT_TRUE(setAfter);

    const Check recordHoldsThenUndo = [&](const std::string& where) {
        ExpectRecordHolds(where, setBefore, systemBefore, setAfter, systemAfter);
        ExpectUndone(where + ", then /UNDO", Undo(), systemBefore, recordBefore, earlier);
    };
    const Check secondRunThenUndo = [&](const std::string& where) {
        EXPECT_EQ(RunSilently(L"/S"), kInstalled) << where << ", then /S";
        EXPECT_EQ(FolderContents(bench.systemDir), systemAfter) << where << ", then /S";
        EXPECT_EQ(FormSet(), setAfter) << where << ", then /S";
        ExpectUndone(where + ", then /S and /UNDO", Undo(), systemBefore, recordBefore, earlier);
    };
    const Sweep sweep = CutAtEveryPoint(earlier ? "run after an earlier upgrade" : "run", prepare, L"/S",
                                        {recordHoldsThenUndo, secondRunThenUndo});
    EXPECT_GT(sweep.states, 1u) << "no cut changed anything";
}

TEST_F(CutEverywhere, ARunCutAnywhereIsUndoneAndItsRecordHolds)
{
    SweepARun(false);
}

TEST_F(CutEverywhere, ARunAfterAnEarlierUpgradeCutAnywhereIsUndoneToThatUpgrade)
{
    SweepARun(true);
}

TEST_F(CutEverywhere, AnUndoCutAnywhereIsFinishedByTheNext)
{
    FreshHost();
    Package(2);
    const std::string systemBefore = FolderContents(bench.systemDir), recordBefore = Record();
    const auto setBefore = FormSet();
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string systemAfter = FolderContents(bench.systemDir);
    const auto setAfter = FormSet();
    const auto prepare = [&] {
        FreshHost();
        ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    };
    const Sweep sweep = CutAtEveryPoint("undo", prepare, L"/UNDO /S", {[&](const std::string& where) {
                                            ExpectRecordHolds(where, setBefore, systemBefore, setAfter, systemAfter);
                                            ExpectUndone(where + ", then /UNDO", Undo(), systemBefore,
                                                         recordBefore, false);
                                        }});
    EXPECT_GT(sweep.states, 1u) << "no cut changed anything";
}

TEST_F(CutEverywhere, ARunHeldAtItsRecordKeepsASecondRunAndAnUndoOut)
{
    // What System and the record hold after a whole run of each package.
    FreshHost();
    Package(2);
    ASSERT_EQ(RunSilently(L"/S"), kInstalled);
    const std::string systemOf2 = FolderContents(bench.systemDir);
    const auto setOf2 = FormSet();
    FreshHost();
    Package(1);
    const std::string systemBefore = FolderContents(bench.systemDir);
    const auto setBefore = FormSet();
    // The run flushes its journal's last text ("done"), puts it in place, then
    // writes the record: held at that flush, it holds the lock with every form
    // installed and its record not yet written.
    const auto lastFlush = LastCallBefore(L"/S", "fsync", L"Installed");
    ASSERT_TRUE(lastFlush);
    const std::string systemOf1 = FolderContents(bench.systemDir);
    const auto setOf1 = FormSet();

    for (const wchar_t* second : {L"/S", L"/UNDO /S"}) {
        FreshHost();
        Package(1);
        DWORD secondExit = 0;
        Traced(L"/S", "fsync:delay_exit=" + std::to_string(kHeldFor) + ":when=" + std::to_string(lastFlush->nth), [&] {
            int waited = 0;
            // Held at the journal's end: every form installed, its last text being written.
            for (; waited < kHeldRunLimit && !(FolderContents(bench.systemDir) == systemOf1 && JournalBeingWritten());
                 waited += 50)
                Sleep(50);
            EXPECT_LT(waited, kHeldRunLimit) << "the first run never wrote its journal's end";
            Package(2);
            secondExit = RunSilently(second);
        });
        const auto set = FormSet();
        const std::string system = FolderContents(bench.systemDir);
        EXPECT_TRUE(!set || (set == setOf1 && system == systemOf1) || (set == setOf2 && system == systemOf2) ||
                    (set == setBefore && system == systemBefore))
            << Utf8(second) << " while a run wrote its record: FormSet " << Utf8(set.value_or(L"-")) << " over\n" << system;
        EXPECT_EQ(secondExit, kRetryLater) << Utf8(second) << ": the first run still held the installation";
    }
}
