// The command line: split as Windows splits it, then read as switches.
#include "system/CommandLine.h"
#include "system/WindowStation.h"
#include "system/Utf8.h"
#include "ui/Elevation.h"
#include "ui/Switches.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// GetCurrentDirectoryW is called twice: with no buffer it returns the size needed with the
// terminating null, and with the buffer filled it returns the length without it, so the resize
// trims the null. Without that trim the joined path would carry an embedded null and match
// nothing.
std::wstring CurrentFolderWith(const std::wstring& name)
{
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return (folder.back() == L'\\' ? folder : folder + L'\\') + name;
}

} // namespace

TEST(Switches, CommandLinesAreReadAsWindowsToolsReadThem)
{
    struct Case {
        std::wstring arguments; // as typed after the program's name
        bool silent, help;
        // Nothing here means the switch did not set a value; an empty string means it was given
        // with an empty one. The /LOG= row expects L"" and the /LOG row expects none, and both are
        // bad.
        std::optional<std::wstring> logFile, folder;
        bool bad;
        // Last and defaulted, so that only the /check row has to spell it out.
        bool check = false;
    };
    const std::optional<std::wstring> none;
    // Each row is typed text after C++ escaping: the row with Tarvenzo\\\" /S is typed as
    // /DIR="C:\Program Files\Tarvenzo\" /S. By the usual Windows rule \" is a literal quote and
    // would draw /S into the folder; these rows expect the quote to close the value and /S to be
    // read.
    const Case cases[] = {
        {L"", false, false, none, none, false},
        {L"/S", true, false, none, none, false},
        {L"-s", true, false, none, none, false},
        {L"/?", false, true, none, none, false},
        {L"-h", false, true, none, none, false},
        {L"/check", false, false, none, none, false, true},
        {L"/S /LOG=C:\\upgrade.log", true, false, L"C:\\upgrade.log", none, false},
        {L"/log=\"C:\\日志 目录\\升级.log\" /s", true, false, L"C:\\日志 目录\\升级.log", none, false},
        {L"\"/DIR=D:\\Host Folder\"", false, false, none, L"D:\\Host Folder", false},
        // A folder given with a trailing backslash is that folder: "\System" follows one backslash.
        {L"/DIR=D:\\Host\\", false, false, none, L"D:\\Host", false},
        // A drive's root stays a root: "D:" alone is that drive's current folder.
        {L"/DIR=D:\\", false, false, none, L"D:\\", false},
        {L"/DIR=\\\\?\\D:\\", false, false, none, L"\\\\?\\D:\\", false},
        {L"/DIR=\\\\?\\D:\\Host\\", false, false, none, L"\\\\?\\D:\\Host", false},
        // Other installers' spellings of /S.
        {L"/SILENT", true, false, none, none, false},
        {L"/verysilent", true, false, none, none, false},
        {L"-Quiet", true, false, none, none, false},
        {L"/q", true, false, none, none, false},
        {L"/QN", true, false, none, none, false},
        // Spellings of /S together, as pasted silent lines carry them.
        {L"/S /QUIET", true, false, none, none, false},
        {L"/S /S", true, false, none, none, false},
        {L"/help", false, true, none, none, false},
        // Words inside a quoted value are never switches.
        {L"/LOG=\"C:\\logs\\run -s x.log\"", false, false, L"C:\\logs\\run -s x.log", none, false},
        {L"\"/LOG=C:\\a -S b.log\"", false, false, L"C:\\a -S b.log", none, false},
        // Relative paths mean the folder the program was started in.
        {L"-Dir=Host /Log=x.log", false, false, CurrentFolderWith(L"x.log"), CurrentFolderWith(L"Host"), false},
        // A quoted folder that ends in a backslash keeps it, and what follows still counts.
        {L"/DIR=\"C:\\Program Files\\Tarvenzo\\\" /S", true, false, none, L"C:\\Program Files\\Tarvenzo", false},
        {L"/S /DIR=\"C:\\Program Files\\Tarvenzo\\\"", true, false, none, L"C:\\Program Files\\Tarvenzo", false},
        {L"\"/DIR=\\\\server\\share\\主机\\\" /LOG=\"C:\\日志 目录\\a.log\" /S", true, false, L"C:\\日志 目录\\a.log",
         L"\\\\server\\share\\主机", false},
        {L"/DIR=\"C:\\Host\\\\\" /S", true, false, none, L"C:\\Host", false},
        // Bad: unknown, repeated, empty values, stray words and quotes. /S still counts.
        {L"/S /X", true, false, none, none, true},
        {L"/X", false, false, none, none, true},
        {L"/LOG=a /LOG=b /S", true, false, CurrentFolderWith(L"b"), none, true},
        {L"/LOG=", false, false, L"", none, true},
        {L"/DIR= /S", true, false, none, L"", true},
        {L"/S=1", false, false, none, none, true},
        {L"/LOG", false, false, none, none, true},
        {L"install", false, false, none, none, true},
        {L"/", false, false, none, none, true},
        {L"/DIR=\"C:\\Host\\\"x /S", true, false, none, none, true},
        {L"/DIR=C:\\Host\\\" /S", true, false, none, none, true},
        // An unpaired quote swallows the rest of the line: bad, wherever it stands.
        {L"/S /DIR=\"D:\\Tarvenzo /LOG=x.log", true, false, none, L"D:\\Tarvenzo \\LOG=x.log", true},
        {L"\"/LOG=C:\\a.log\" /S \"", true, false, L"C:\\a.log", none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.arguments));
        // The program's own name is quoted and holds a space, so the reader has to skip it as one
        // quoted word before the switches begin.
        const ParsedSwitches parsed = ReadCommandLine(L"\"C:\\app dir\\Project1.exe\" " + c.arguments);
        EXPECT_EQ(parsed.switches.silent, c.silent);
        EXPECT_EQ(parsed.switches.help, c.help);
        EXPECT_EQ(parsed.switches.check, c.check);
        // A bad line still yields what could be read: /LOG=a /LOG=b /S reports an error, yet the
        // later value b stands and silent is set.
        EXPECT_EQ(parsed.switches.logFile, c.logFile);
        EXPECT_EQ(parsed.switches.installationFolder, c.folder);
        // Only the presence of an error is checked; its text is printed when the expectation
        // fails, so wording can change freely.
        EXPECT_EQ(!parsed.error.empty(), c.bad) << Utf8(parsed.error);
    }
}

TEST(Switches, OtherInstallersSilentLinesAreTakenAndWhatChangesNothingIsNamed)
{
    struct Case {
        const wchar_t* arguments;
        // Switches accepted without effect, in the order and the letter case they were typed:
        // -NoRestart stays -NoRestart.
        std::vector<std::wstring> ignored;
        bool bad;
    };
    // /NORESTART is accepted only bare. With =1 it is an error and does not appear among the
    // ignored ones, just like the unknown /REBOOT.
    const Case cases[] = {
        {L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-", {L"/SUPPRESSMSGBOXES", L"/NORESTART", L"/SP-"}, false},
        {L"/S /norestart", {L"/norestart"}, false},
        {L"/S /SILENT -NoRestart", {L"-NoRestart"}, false},
        {L"/S /NORESTART=1", {}, true},
        {L"/S /REBOOT", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.arguments));
        const ParsedSwitches parsed = ReadCommandLine(std::wstring(L"Project1.exe ") + c.arguments);
        // Holds for the bad rows too, since each row carries a spelling of /S and an error must
        // not cancel it.
        EXPECT_TRUE(parsed.switches.silent);
        EXPECT_EQ(parsed.switches.ignored, c.ignored);
        EXPECT_EQ(!parsed.error.empty(), c.bad) << Utf8(parsed.error);
    }
}

TEST(Switches, OrdinaryLinesSplitAsWindowsSplitsThem)
{
    // Windows' own splitter is the reference here, so a line belongs in this list only if the two
    // are meant to agree. Two backslashes before a quote become one and the quote still counts:
    // a\\"b c" is the single argument a\b c.
    const std::wstring lines[] = {
        L"p.exe a b", L"\"C:\\a b\\p.exe\" \"x y\" z", L"p a\\\\\"b c\" d", L"p \"a\\\"b\" c", L"p a\\\\b \"\"",
        L"p \"\"\"a\"\"\" b", L"p \"C:\\x\\\\\" y", L"p \"tab\tin\" quotes",
    };
    for (const std::wstring& line : lines) {
        SCOPED_TRACE(Utf8(line));
        int count = 0;
        wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(split, nullptr);
        // The first entry is the program's name, which CommandLineArguments leaves out. The
        // strings are copied here because the next call frees them.
        const std::vector<std::wstring> windows(split + 1, split + count);
        // The pointer array and its strings are one allocation, so a single LocalFree releases
        // both.
        LocalFree(split);
        EXPECT_EQ(CommandLineArguments(line), windows);
    }
}

TEST(Switches, TheUsageNamesTheErrorFirst)
{
    // rfind with position 0 can match only at the start, which makes it a test for a prefix. The
    // error comes first, then a blank line, then the usage.
    EXPECT_EQ(UsageText(L"无法识别的开关：/X").rfind(L"无法识别的开关：/X\n\n用法：", 0), 0u);
    EXPECT_EQ(UsageText().rfind(L"用法：", 0), 0u);
    // The tab after 7 and 1618 ties the match to a number that ends a column, not to the same
    // digits elsewhere in the text.
    for (const wchar_t* part : {L"/CHECK", L"7\t", L"/SILENT", L"1618\t"})
        EXPECT_NE(UsageText().find(part), std::wstring::npos) << Utf8(part);
}

TEST(WindowStation, SessionZeroIsNobodysFromVistaOnAndTheConsoleOnXp)
{
    struct Case {
        bool vistaOrLater;
        unsigned long session;
        bool stationVisible, seen;
    };
    // From Vista on, session 0 is unseen even with a visible station; session 1 follows the
    // station's visibility. Before Vista, session 0 follows it as well.
    for (const Case& c : {Case{true, 0, true, false}, Case{true, 1, true, true}, Case{true, 1, false, false},
                          Case{false, 0, true, true}, Case{false, 0, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.vistaOrLater << " session " << c.session << " visible " << c.stationVisible);
        EXPECT_EQ(CanBeSeen(c.vistaOrLater, c.session, c.stationVisible), c.seen);
    }
}

TEST(Switches, WaitTakesWholeSecondsFromOneToAnHour)
{
    struct Case {
        const wchar_t* arguments;
        unsigned long seconds;
        bool bad;
    };
    // The limits are tried from both sides: 1 and 3600 pass, 0 and 3601 do not, and 99999999999
    // does not fit in 32 bits. A refused value leaves 0. A repeat keeps the last value, 6, and
    // /CHECK keeps its 30, but both lines are errors.
    for (const Case& c : {Case{L"/S /WAIT=20", 20, false}, Case{L"/S -wait=1", 1, false}, Case{L"/S /WAIT=3600", 3600, false},
                          Case{L"/S /WAIT=0", 0, true}, Case{L"/S /WAIT=3601", 0, true}, Case{L"/S /WAIT=99999999999", 0, true},
                          Case{L"/S /WAIT=1.5", 0, true}, Case{L"/S /WAIT=-5", 0, true}, Case{L"/S /WAIT=", 0, true},
                          Case{L"/S /WAIT=5 /WAIT=6", 6, true}, Case{L"/S /UNDO /WAIT=30", 30, false},
                          Case{L"/S /CHECK /WAIT=30", 30, true}}) {
        SCOPED_TRACE(Utf8(c.arguments));
        const ParsedSwitches parsed = ReadCommandLine(std::wstring(L"Project1.exe ") + c.arguments);
        EXPECT_EQ(parsed.switches.waitSeconds, c.seconds);
        EXPECT_EQ(!parsed.error.empty(), c.bad) << Utf8(parsed.error);
        EXPECT_TRUE(parsed.switches.silent);
    }
}

TEST(Elevation, AskedForOnceWhereWindowsCanGiveItAndOtherwiseSaidToBeNeeded)
{
    struct Case {
        bool canWrite, elevated, canAsk, askedAlready;
        ElevationNeed need;
    };
    // The rows fix a precedence: write access settles it first, then being elevated already, and
    // only then whether a prompt is possible and has not been used. Ask therefore needs canAsk
    // true and the other three false.
    const Case cases[] = {
        {true, false, true, false, ElevationNeed::None},     // a standard user's own host folder
        {true, true, false, false, ElevationNeed::None},     // an administrator's run
        {false, true, false, false, ElevationNeed::None},    // elevated and still refused: the run reports it
        {false, false, true, false, ElevationNeed::Ask},     // a filtered token or a standard user under Program Files
        {false, false, true, true, ElevationNeed::Refused},  // the elevated run could not write either: no second prompt
        {false, false, false, false, ElevationNeed::Refused}, // XP's limited user
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canWrite << c.elevated << c.canAsk << c.askedAlready);
        EXPECT_EQ(ElevationNeedOf(c.canWrite, c.elevated, c.canAsk, c.askedAlready), c.need);
    }
}

TEST(Elevation, TheElevatedRunReadsBackTheSwitchesOfTheWindowsRun)
{
    // Folders that are hard to quote: two end in a backslash, which would stand right before a
    // closing quote, and one contains spaces and parentheses.
    for (const wchar_t* folder : {L"C:\\", L"C:\\Program Files (x86)\\Tarvenzo", L"\\\\?\\D:\\"}) {
        SCOPED_TRACE(Utf8(folder));
        Switches window;
        window.installationFolder = folder;
        window.logFile = L"C:\\日志 目录\\升级.log";
        const ParsedSwitches elevated = ReadCommandLine(L"\"C:\\app\\Project1.exe\" " + ElevatedRunArguments(window));
        EXPECT_EQ(elevated.error, L"");
        // The window's switches never set this; ElevatedRunArguments adds it, so that the second
        // process starts upgrading by itself. Silent stays off.
        EXPECT_TRUE(elevated.switches.upgradeNow);
        EXPECT_FALSE(elevated.switches.silent);
        EXPECT_EQ(elevated.switches.installationFolder, window.installationFolder);
        EXPECT_EQ(elevated.switches.logFile, window.logFile);
    }
    // With no folder chosen, the elevated run must see no folder at all. An empty one would read
    // as a bad /DIR= instead.
    EXPECT_EQ(ReadCommandLine(L"p.exe " + ElevatedRunArguments({})).switches.installationFolder, std::nullopt);
    // The two ask for opposite work, so together they are an error.
    EXPECT_NE(ReadCommandLine(L"p.exe /UPGRADE /UNDO").error, L"");
}
