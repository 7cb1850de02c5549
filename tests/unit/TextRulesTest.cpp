// The program's small text rules, each a table of cases.
#include "system/Path.h"
#include "files/Wildcard.h"
#include "upgrade/FormList.h"
#include "upgrade/UpgradeMessages.h"
#include "window/Application.h"

#include <gtest/gtest.h>

// One input and the exact text expected from it, shared by the tables below that turn one string
// into another.
struct TextCase {
    std::wstring input;
    std::wstring expected;
};

TEST(ExtractFileDir, FollowsTheFolderRule)
{
    const TextCase cases[] = {
        {L"C:\\Program Files\\Forms\\Project1.exe", L"C:\\Program Files\\Forms"},
        {L"X:\\Project1.exe", L"X:\\"}, // a drive's root keeps its backslash
        {L"C:Project1.exe", L"C:"},
        {L"\\\\server\\share\\Project1.exe", L"\\\\server\\share"},
        {L"\\\\Project1.exe", L"\\\\"}, // a backslash after a backslash stays
        {L"\\Project1.exe", L"\\"},
        {L"Project1.exe", L""},
        {L"C:\\a\\b\\", L"C:\\a\\b"},
        {L"C:\\乗嘰\\Project1.exe", L"C:\\乗嘰"}, // trail byte 0x5C in code page 936
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ExtractFileDir(input), expected) << input;
}

TEST(SourceFolder, JoinsThePlainText)
{
    EXPECT_EQ(SourceFolder(L"C:\\Tools"), L"C:\\Tools\\北京建安部分改动表格");
    // A root already ends in a backslash and the join adds its own without looking, so two stand
    // in a row.
    EXPECT_EQ(SourceFolder(L"X:\\"), L"X:\\\\北京建安部分改动表格");
}

TEST(DefaultApplicationTitle, IsTheNameCutAndLowered)
{
    // The name ends at its first dot, so Form.Upgrade.exe gives Form, while the dot in the folder
    // my.tools does not count. The first character stays as it is and the rest are lowered, which
    // is why the U after the Chinese characters becomes small.
    const TextCase cases[] = {
        {L"C:\\Tools\\Project1.exe", L"Project1"},
        {L"C:\\Tools\\PROJECT1.EXE", L"Project1"},
        {L"C:\\my.tools\\Form.Upgrade.exe", L"Form"},
        {L"X:\\表格Upgrade.exe", L"表格upgrade"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(DefaultApplicationTitle(input), expected) << input;
}

TEST(ErrorReportText, AddsAFullStopAfterLettersDigitsAndChinese)
{
    // Only the last character decides. The marks and the space that end the unchanged rows all
    // sort before the digits, and an empty text has no last character and stays empty.
    const TextCase cases[] = {
        {L"Invalid data type for 'AppPath'", L"Invalid data type for 'AppPath'"}, // a quote sorts before
        {L"disk full", L"disk full."},
        {L"error 3", L"error 3."},
        {L"无法打开", L"无法打开."},
        {L"done.", L"done."},
        {L"trailing space ", L"trailing space "},
        {L"a list,", L"a list,"},
        {L"(see above)", L"(see above)"},
        {L"stop!", L"stop!"},
        {L"", L""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ErrorReportText(input), expected) << input;
}

TEST(MatchesMask, WildcardsAndLetterCase)
{
    struct MaskCase {
        std::wstring name, mask;
        bool matches;
    };
    // A star may stand for nothing, so .tqf matches, but a question mark needs one character, so
    // b.tqf fails against ?b.*. Windows' own file search can also match short 8.3 names, where
    // tqfa is cut to tqf; here the whole name has to fit.
    const MaskCase cases[] = {
        {L"a.tqf", L"*.tqf", true},
        {L"B.TQF", L"*.tqf", true},
        {L".tqf", L"*.tqf", true},
        {L"x.tqfa", L"*.tqf", false},
        {L"longname_extension.tqfold", L"*.tqf", false},
        {L"a.tqf.bak", L"*.tqf", false},
        {L"a.tq", L"*.tqf", false},
        {L"表格.tqf", L"*.tqf", true},
        {L"a.b.tqf", L"*.tqf", true},
        {L"ab.tqf", L"?b.*", true},
        {L"b.tqf", L"?b.*", false},
    };
    for (const auto& [name, mask, matches] : cases)
        EXPECT_EQ(MatchesMask(name, mask), matches) << name << L" ~ " << mask;
}

TEST(HeldForms, HoldersAreNamedByProgramAndProcess)
{
    EXPECT_EQ(HoldersText({}), L"另一个程序");
    EXPECT_EQ(HoldersText({{L"Tarvenzo.exe", 1234}}), L"Tarvenzo.exe（进程 1234）");
    EXPECT_EQ(HoldersText({{L"Tarvenzo.exe", 1234}, {L"explorer.exe", 88}}),
              L"Tarvenzo.exe（进程 1234）、explorer.exe（进程 88）");
    // At most three holders are named, and the 5 after them counts all the holders, not the two
    // left out.
    EXPECT_EQ(HoldersText({{L"a.exe", 1}, {L"b.exe", 2}, {L"c.exe", 3}, {L"d.exe", 4}, {L"e.exe", 5}}),
              L"a.exe（进程 1）、b.exe（进程 2）、c.exe（进程 3）等 5 个程序");
    const std::wstring box = HeldFormsText({L"a.tqf", L"b.tqf"}, L"Tarvenzo.exe（进程 1234）");
    // Only the beginning is compared, so what the box says after the holders may change without
    // breaking this test.
    EXPECT_EQ(box.rfind(L"以下表格正被其他程序使用，无法替换：\n\na.tqf\nb.tqf\n\n使用它们的程序：Tarvenzo.exe（进程 1234）", 0), 0u);
}
