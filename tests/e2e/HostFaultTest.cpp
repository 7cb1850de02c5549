// Faults only the machine's owner can make: tests/e2e/host-fault.sh prepares
// the host installation and runs one of these with its folder in E2E_FAULT_HOST.
// Every old form must stay byte for byte as it was, nothing else may be left
// behind, and the run must end with the failure report.
#include "system/Path.h"
#include "system/Utf8.h"
#include "tests/e2e/Driver.h"
#include "tests/support/TestRegistry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::wstring PreparedHost()
{
    std::wstring host(GetEnvironmentVariableW(L"E2E_FAULT_HOST", nullptr, 0), L'\0');
    host.resize(GetEnvironmentVariableW(L"E2E_FAULT_HOST", host.data(), static_cast<DWORD>(host.size())));
    return host;
}

struct Expected {
    std::map<std::wstring, std::string> system; // what System holds afterwards
    std::wstring summary;                        // the report's count line
    std::vector<std::wstring> failed;
};

void RunAgainstPreparedHost(const std::map<std::wstring, std::string>& forms, const Expected& expected)
{
    const std::wstring host = PreparedHost();
    ASSERT_FALSE(host.empty()) << "run through tests/e2e/host-fault.sh, which prepares the fault";
    Bench bench;
    for (const auto& [name, content] : forms)
        bench.AddForm(name, content);
    InstallationRecord record;
    record.SetAppPath(host);
    RunningProgram app(bench.program);
    app.WaitForMainWindow();

    app.ClickUpgrade();
    const MessageBoxSeen confirmation = app.WaitForBox();
    ASSERT_EQ(confirmation.buttons, (std::vector<int>{IDYES, IDNO}));
    app.Answer(confirmation, IDYES);
    const MessageBoxSeen report = app.WaitForBox();
    EXPECT_EQ(report.caption, L"Quendrav");
    EXPECT_EQ(report.icon, BoxIcon::Warning) << Name(report.icon);
    EXPECT_NE(report.text.find(expected.summary), std::wstring::npos) << "the report says:\n" << report.text;
    for (const auto& name : expected.failed)
        EXPECT_NE(report.text.find(L"\n" + name + L"："), std::wstring::npos) << report.text;
    app.Answer(report, IDOK);

    const std::wstring system = IncludeTrailingSeparator(host) + L"System";
    std::wstring names;
    for (const auto& [name, content] : expected.system) {
        EXPECT_EQ(ReadTextFile(system + L"\\" + name), content) << name;
        names += (names.empty() ? L"" : L" ") + name;
    }
    EXPECT_EQ(FolderListing(system), names) << "nothing else is left behind";
}

} // namespace

TEST(HostFault, ImmutableTarget)
{
    // System\b.tqf cannot be changed or replaced.
    RunAgainstPreparedHost({{L"a.tqf", "new a"}, {L"b.tqf", "new b"}, {L"c.tqf", "new c"}},
                           {{{L"a.tqf", "new a"}, {L"b.tqf", "old b"}, {L"c.tqf", "new c"}},
                            L"已安装 2 个，1 个未能安装",
                            {L"b.tqf"}});
}

TEST(HostFault, ImmutableFolder)
{
    // Nothing can be created in System.
    RunAgainstPreparedHost({{L"a.tqf", "new a"}, {L"b.tqf", "new b"}},
                           {{{L"a.tqf", "old a"}, {L"b.tqf", "old b"}}, L"已安装 0 个，2 个未能安装", {L"a.tqf", L"b.tqf"}});
}

TEST(HostFault, ImmutableInstallation)
{
    // No journal can be kept: the upgrade runs as it did before there was one,
    // says it cannot be undone, and a later /UNDO finds nothing to undo.
    const std::wstring host = PreparedHost();
    ASSERT_FALSE(host.empty()) << "run through tests/e2e/host-fault.sh, which prepares the fault";
    Bench bench;
    bench.AddForm(L"a.tqf", "new a");
    InstallationRecord record;
    record.SetAppPath(host);
    const std::wstring log = bench.root / L"upgrade.log";
    const auto run = [&](const std::wstring& arguments) {
        RunningProgram app(bench.program, arguments + L" \"/LOG=" + log + L"\"");
        bool showedAWindow = false;
        return app.WaitForExit(showedAWindow);
    };
    EXPECT_EQ(run(L"/S"), 0u);
    const std::wstring system = IncludeTrailingSeparator(host) + L"System";
    EXPECT_EQ(ReadTextFile(system + L"\\a.tqf"), "new a");
    EXPECT_NE(ReadTextFile(log).find(Utf8(L"本次升级无法撤销")), std::string::npos) << ReadTextFile(log);
    EXPECT_EQ(run(L"/UNDO /S"), 0u);
    EXPECT_EQ(ReadTextFile(system + L"\\a.tqf"), "new a");
    EXPECT_NE(ReadTextFile(log).find(Utf8(L"没有可撤销的升级")), std::string::npos) << ReadTextFile(log);
}

TEST(HostFault, FullDisk)
{
    // The host's disk holds 64 KiB: the small form fits, the large one does not.
    RunAgainstPreparedHost({{L"a.tqf", "new a"}, {L"big.tqf", std::string(200 * 1024, 'B')}},
                           {{{L"a.tqf", "new a"}, {L"big.tqf", "old big"}}, L"已安装 1 个，1 个未能安装", {L"big.tqf"}});
}
