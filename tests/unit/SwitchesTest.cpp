// The command line: split as Windows splits it, then read as switches.
#include "platform/CommandLine.h"
#include "platform/Utf8.h"
#include "ui/Switches.h"

#include <gtest/gtest.h>

#include <optional>

TEST(Switches, CommandLinesAreReadAsWindowsSplitsThem)
{
    struct Case {
        std::wstring arguments; // as typed after the program's name
        bool silent, help;
        std::optional<std::wstring> logFile, folder;
        bool bad;
    };
    const std::optional<std::wstring> none;
    const Case cases[] = {
        {L"", false, false, none, none, false},
        {L"/S", true, false, none, none, false},
        {L"-s", true, false, none, none, false},
        {L"/?", false, true, none, none, false},
        {L"-h", false, true, none, none, false},
        {L"/S /LOG=C:\\upgrade.log", true, false, L"C:\\upgrade.log", none, false},
        {L"/log=\"C:\\日志 目录\\升级.log\" /s", true, false, L"C:\\日志 目录\\升级.log", none, false},
        {L"\"/DIR=D:\\Host Folder\"", false, false, none, L"D:\\Host Folder", false},
        {L"-Dir=D:\\Host /Log=x.log", false, false, L"x.log", L"D:\\Host", false},
        {L"/DIR=D:\\Host\\", false, false, none, L"D:\\Host\\", false},
        // Bad: unknown, repeated, empty values, stray words. /S still counts.
        {L"/S /X", true, false, none, none, true},
        {L"/X", false, false, none, none, true},
        {L"/S /S", true, false, none, none, true},
        {L"/LOG=a /LOG=b /S", true, false, L"b", none, true},
        {L"/LOG=", false, false, L"", none, true},
        {L"/DIR= /S", true, false, none, L"", true},
        {L"/S=1", false, false, none, none, true},
        {L"/LOG", false, false, none, none, true},
        {L"install", false, false, none, none, true},
        {L"/", false, false, none, none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.arguments));
        const ParsedSwitches parsed = ParseSwitches(CommandLineArguments(L"\"C:\\app dir\\Project1.exe\" " + c.arguments));
        EXPECT_EQ(parsed.switches.silent, c.silent);
        EXPECT_EQ(parsed.switches.help, c.help);
        EXPECT_EQ(parsed.switches.logFile, c.logFile);
        EXPECT_EQ(parsed.switches.installationFolder, c.folder);
        EXPECT_EQ(!parsed.error.empty(), c.bad) << Utf8(parsed.error);
    }
}

TEST(Switches, TheUsageNamesTheErrorFirst)
{
    EXPECT_EQ(UsageText(L"无法识别的开关：/X").rfind(L"无法识别的开关：/X\n\n用法：", 0), 0u);
    EXPECT_EQ(UsageText().rfind(L"用法：", 0), 0u);
}
