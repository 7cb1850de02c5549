// Benchmarks, each a ratio against a baseline measured in the same run, so the
// machine's own speed cancels out. Prints one line per figure:
//   name <TAB> measured <TAB> baseline <TAB> ratio
//   bench_driver.exe MINIMAL_PROGRAM PLAIN_WINDOW_PROGRAM [start-up | 40-forms | 40-form-upgrade | 10000-form-upgrade]
#include "system/Handles.h"
#include "tests/e2e/Driver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"
#include "upgrade/FormCheck.h"
#include "upgrade/FormList.h"
#include "upgrade/Outcomes.h"
#include "upgrade/UpgradeRun.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* name, const char* unit, double measured, double baseline)
{
    std::printf("%s\t%.4g %s\t%.4g %s\t%.2f\n", name, measured, unit, baseline, unit, measured / baseline);
    std::fflush(stdout);
}

// Seconds from starting a program until its window is shown and answers.
double StartUpSeconds(const std::wstring& program, const wchar_t* windowClass)
{
    const auto start = Clock::now();
    RunningProgram app(program);
    app.WaitForMainWindow(windowClass);
    return Seconds(Clock::now() - start);
}

SIZE_T PeakWorkingSet(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters))
        throw std::runtime_error("cannot read a program's memory counters");
    return counters.PeakWorkingSetSize;
}

void WriteForms(const std::wstring& folder, int count, std::size_t size)
{
    const std::string content(size, 'F');
    for (int i = 0; i < count; ++i)
        WriteTextFile(folder + L"\\form" + std::to_wstring(100000 + i) + L".tqf", content);
}

// The same work the upgrade does, with nothing of the program around it.
void SafeReplaceLoop(const std::wstring& source, const std::vector<std::wstring>& names, const std::wstring& target)
{
    for (const auto& name : names) {
        const std::wstring to = target + L"\\" + name;
        const std::wstring temporary = to + L".tmp";
        if (!CopyFileW((source + L"\\" + name).c_str(), temporary.c_str(), FALSE))
            throw std::runtime_error("baseline copy failed");
        UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        FlushFileBuffers(file.get());
        file.reset();
        if (!MoveFileExW(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw std::runtime_error("baseline replace failed");
    }
}

// Older copies of every form in the target folder: same size, other bytes.
void StaleTargets(const std::wstring& target, const std::vector<std::wstring>& names, std::size_t size)
{
    const std::string older(size, 'O');
    for (const auto& name : names)
        WriteTextFile(target + L"\\" + name, older);
}

void PlainCopyLoop(const std::wstring& source, const std::vector<std::wstring>& names, const std::wstring& target)
{
    for (const auto& name : names)
        if (!CopyFileW((source + L"\\" + name).c_str(), (target + L"\\" + name).c_str(), FALSE))
            throw std::runtime_error("baseline copy failed");
}

double Time(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return Seconds(Clock::now() - start);
}

// The upgrade run over count forms of size bytes, each over an older copy,
// against the bare loops; then a re-run and a check, every form already current.
void BenchUpgrade(const char* label, int count, std::size_t size, int runs)
{
    TempFolder exeDir;
    TempFolder host;
    const std::wstring source = exeDir / kSourceFolderName;
    const std::wstring system = host / L"System";
    MakeFolder(source);
    MakeFolder(system);
    WriteForms(source, count, size);
    InstallationRecord record;
    record.SetAppPath(host.Path());

    const FormList forms = ReadFormList(exeDir.Path());
    if (static_cast<int>(forms.names.size()) != count)
        throw std::runtime_error("the list does not hold every form");
    const std::vector<std::wstring>& names = forms.names;
    UpgradeProgress noWindow;

    std::wstring lastMessage;
    const ProgramMessageBox answerYes = [&](const std::wstring& text, unsigned flags) {
        lastMessage = text;
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    };
    // The whole run as the program makes it: the forms installed, the installed
    // form set recorded (every form hashed), then the closing box.
    const auto upgrade = [&] {
        lastMessage.clear();
        const UpgradeReport report = RunUpgrade(forms, {std::nullopt, false, 0, L"bench"}, noWindow, answerYes);
        if (report.record.change != RecordResult::Change::Written || report.record.error != ERROR_SUCCESS)
            throw std::runtime_error("the record of the installed forms was not written");
        ShowClosingMessage(ViewOf(report, forms.folder), report, answerYes);
        if (lastMessage != L"升级成功")
            throw std::runtime_error("the upgrade run did not succeed");
        return report;
    };
    // The same run on a folder that is not the registered installation's: no
    // record of the installed forms (its backup still hashes each form).
    TempFolder other;
    const std::wstring otherSystem = other / L"System";
    MakeFolder(otherSystem);
    const UpgradeRequest elsewhere{other.Path(), false};
    std::vector<double> program, withoutRecord, rerun, check, safe, plain;
    for (int run = 0; run < runs; ++run) {
        StaleTargets(system, names, size);
        program.push_back(Time([&] {
            if (CountOf(upgrade().forms, FormStatus::Installed) != names.size())
                throw std::runtime_error("the run did not replace every older copy");
        }));
        StaleTargets(otherSystem, names, size);
        withoutRecord.push_back(Time([&] {
            const UpgradeReport report = RunUpgrade(forms, elsewhere, noWindow, answerYes);
            if (report.keepsRecord || CountOf(report.forms, FormStatus::Installed) != names.size())
                throw std::runtime_error("the run on another folder did not replace every older copy");
        }));
        rerun.push_back(Time([&] {
            if (CountOf(upgrade().forms, FormStatus::Current) != names.size())
                throw std::runtime_error("the re-run did not find every form current");
        }));
        check.push_back(Time([&] {
            if (CheckForms(forms, {std::nullopt, true}, noWindow).outcome != UpgradeOutcome::AllCurrent)
                throw std::runtime_error("the check did not find every form current");
        }));
        StaleTargets(system, names, size);
        safe.push_back(Time([&] { SafeReplaceLoop(source, names, system); }));
        StaleTargets(system, names, size);
        plain.push_back(Time([&] { PlainCopyLoop(source, names, system); }));
    }
    const std::string name = std::string("upgrade ") + label;
    Report((name + " / safe-replace loop").c_str(), "s", Median(program), Median(safe));
    Report((name + " / plain CopyFileW loop").c_str(), "s", Median(program), Median(plain));
    Report((name + " on another folder, no record / safe-replace loop").c_str(), "s", Median(withoutRecord),
           Median(safe));
    Report((std::string("re-run ") + label + ", all current / safe-replace loop").c_str(), "s", Median(rerun),
           Median(safe));
    Report((std::string("/CHECK ") + label + ", all current / safe-replace loop").c_str(), "s", Median(check),
           Median(safe));
    SetCurrentDirectoryW(exeDir.Path().c_str());
}

// Seconds to the window shown, median of runs, the programs started in turn.
std::vector<double> StartUpMedians(const std::vector<std::pair<std::wstring, const wchar_t*>>& programs, int runs)
{
    std::vector<std::vector<double>> seconds(programs.size());
    for (int run = -1; run < runs; ++run) // the first start of each warms the file cache
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const double measured = StartUpSeconds(programs[i].first, programs[i].second);
            if (run >= 0)
                seconds[i].push_back(measured);
        }
    std::vector<double> medians;
    for (const auto& values : seconds)
        medians.push_back(Median(values));
    return medians;
}

SIZE_T PeakOnceShown(const std::wstring& program, const wchar_t* windowClass)
{
    RunningProgram app(program);
    app.WaitForMainWindow(windowClass);
    return PeakWorkingSet(app.Process());
}

// The program against the same window in plain Win32 (beside the same forms)
// and against a minimal window.
void BenchStartUpAndMemory(const std::wstring& minimal, const std::wstring& plainWindow, int runs)
{
    Bench bench;
    for (int i = 0; i < 40; ++i)
        bench.AddForm(L"form" + std::to_wstring(100 + i) + L".tqf", std::string(64 * 1024, 'F'));
    InstallationRecord record;
    record.SetAppPath(bench.hostDir);
    const std::wstring plain = bench.appDir + L"\\plain_window.exe";
    if (!CopyFileW(plainWindow.c_str(), plain.c_str(), FALSE))
        throw std::runtime_error("cannot copy the plain window beside the forms");

    const std::vector<double> startUp =
        StartUpMedians({{bench.program, L"TMainForm"}, {plain, L"PlainWindow"}, {minimal, L"MinimalWindow"}}, runs);
    Report("start-up to the window shown / like-for-like window", "s", startUp[0], startUp[1]);
    Report("start-up to the window shown / minimal window", "s", startUp[0], startUp[2]);

    // Peak working set after a 40-form run, and of the baselines once shown.
    SIZE_T programPeak = 0;
    {
        RunningProgram app(bench.program);
        app.WaitForMainWindow();
        app.ClickUpgrade();
        app.Answer(app.WaitForBox(), IDYES);
        const MessageBoxSeen done = app.WaitForBox();
        if (done.text != L"升级成功")
            throw std::runtime_error("the 40-form run did not succeed");
        app.Answer(done, IDOK);
        app.WaitUntilIdle();
        programPeak = PeakWorkingSet(app.Process());
    }
    // What the peak pays for: the window alone, the window with the boxes of a
    // declined run (the system's message box, no copy, no hash), then the run.
    SIZE_T declinedPeak = 0;
    {
        RunningProgram app(bench.program);
        app.WaitForMainWindow();
        app.ClickUpgrade();
        app.Answer(app.WaitForBox(), IDNO);
        app.WaitUntilIdle();
        declinedPeak = PeakWorkingSet(app.Process());
    }
    const double mebibyte = 1048576.0;
    const SIZE_T plainPeak = PeakOnceShown(plain, L"PlainWindow");
    Report("peak working set after a 40-form run / like-for-like window", "MiB", programPeak / mebibyte,
           plainPeak / mebibyte);
    Report("peak working set once shown / like-for-like window", "MiB",
           PeakOnceShown(bench.program, L"TMainForm") / mebibyte, plainPeak / mebibyte);
    Report("peak working set after a declined run (its box only) / like-for-like window", "MiB",
           declinedPeak / mebibyte, plainPeak / mebibyte);
    Report("peak working set after a 40-form run / minimal window", "MiB", programPeak / mebibyte,
           PeakOnceShown(minimal, L"MinimalWindow") / mebibyte);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_driver.exe MINIMAL_PROGRAM PLAIN_WINDOW_PROGRAM [start-up | 40-forms | "
                             "40-form-upgrade | 10000-form-upgrade]\n");
        return 2;
    }
    // start-up: start-up and memory only; 40-forms: without the long run over
    // 10000 forms; 40-form-upgrade, 10000-form-upgrade: those runs alone, to
    // compare two builds.
    const std::wstring only = argc > 3 ? argv[3] : L"";
    // Each upgrade bench, named once.
    const auto fortyForms = [] { BenchUpgrade("40 x 64 KiB", 40, 64 * 1024, 7); };
    const auto tenThousandForms = [] { BenchUpgrade("10000 x 1 KiB", 10000, 1024, 3); };
    try {
        if (only == L"40-form-upgrade") {
            fortyForms();
            return 0;
        }
        if (only == L"10000-form-upgrade") {
            tenThousandForms();
            return 0;
        }
        BenchStartUpAndMemory(argv[1], argv[2], 21);
        if (only == L"start-up")
            return 0;
        fortyForms();
        if (only == L"40-forms")
            return 0;
        tenThousandForms();
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench: %s\n", failure.what());
        return 1;
    }
}
