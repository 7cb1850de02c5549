// The form list on real folders.
#include "system/Exceptions.h"
#include "system/Path.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"
#include "ui/WindowFormList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the entries in the order the control shows them, so a comparison checks the sorting as
// well.
std::vector<std::wstring> Entries(const TFileListBox& list)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < list.Items().Count(); ++i)
        names.push_back(list.Items()[i]);
    return names;
}

std::wstring CurrentFolder()
{
    // The first call returns the size with the terminating NUL, the second the length without it:
    // for C:\T that is 5, then 4, and the resize drops the spare character.
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

// The members depend on their order: source is built from exeDir and must stay below it. exeDir
// plays the program's folder, and SetUp makes the form folder inside it before each test.
class FormListBox : public ::testing::Test {
protected:
    ListAndBar window;
    TempFolder exeDir;
    std::wstring source = exeDir / kSourceFolderName;
    void SetUp() override { MakeFolder(source); }
    void TearDown() override { SetCurrentDirectoryW(exeDir.Path().c_str()); } // let the folder go
    void Form(const std::wstring& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
    {
        // Written first, attributes second, because a file that is already read-only cannot be
        // opened for writing.
        WriteTextFile(source + L"\\" + name, "form");
        SetFileAttributesW((source + L"\\" + name).c_str(), attributes);
    }
};

} // namespace

TEST_F(FormListBox, ListsOnlyVisibleFilesMatchingTheMaskInCaselessOrder)
{
    Form(L"cherry.tqf");
    Form(L"Banana.tqf");
    Form(L"apple.tqf");
    Form(L"B.TQF");
    Form(L"readonly.tqf", FILE_ATTRIBUTE_READONLY);
    Form(L"archived.tqf", FILE_ATTRIBUTE_ARCHIVE);
    Form(L"hidden.tqf", FILE_ATTRIBUTE_HIDDEN);
    Form(L"system.tqf", FILE_ATTRIBUTE_SYSTEM);
    Form(L"notes.txt");
    Form(L"x.tqfa"); // its short name matches the mask, its name does not
    Form(L"longname_extension.tqfold");
    MakeFolder(source + L"\\folder.tqf");

    FillFormList(window.list, exeDir.Path());

    // Letter case is ignored, so apple comes before both B names, and B.TQF precedes Banana.tqf
    // because the dot sorts before the letter a.
    const std::vector<std::wstring> expected{L"apple.tqf", L"archived.tqf", L"B.TQF", L"Banana.tqf", L"cherry.tqf",
                                             L"readonly.tqf"};
    EXPECT_EQ(Entries(window.list), expected);
    EXPECT_EQ(window.list.Directory(), source);
    // Filling the list also changes the current folder of the process, which is why tests move it
    // away before their folders are removed.
    EXPECT_EQ(CurrentFolder(), source);

    // Without a window: the same forms in the same order, from the same folder.
    const FormList windowless = ReadFormList(exeDir.Path());
    EXPECT_EQ(windowless.names, expected);
    EXPECT_EQ(windowless.folder, source);
    EXPECT_EQ(FormsOf(window.list, exeDir.Path()).names, expected);
}

TEST_F(FormListBox, OneEntryIsSelectedAtATime)
{
    Form(L"a.tqf");
    Form(L"b.tqf");
    FillFormList(window.list, exeDir.Path());
    const auto selected = [&] { return SendMessageW(window.list.Handle(), LB_GETCURSEL, 0, 0); };

    EXPECT_EQ(selected(), LB_ERR) << "none at first";
    window.list.SetItemIndex(1);
    EXPECT_EQ(selected(), 1);
    window.list.SetItemIndex(0); // single selection: the new one replaces the old
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(SendMessageW(window.list.Handle(), LB_GETSELCOUNT, 0, 0), LB_ERR); // not a multi-selection list
}

TEST_F(FormListBox, EmptyFolderGivesAnEmptyList)
{
    // The folder exists and holds a file, only none that matches the mask; that is an empty list
    // and no failure, unlike a missing folder.
    Form(L"readme.txt");
    FillFormList(window.list, exeDir.Path());
    EXPECT_EQ(window.list.Items().Count(), 0);
}

TEST_F(FormListBox, MissingFolderFailsNamingItAndLeavesTheListEmpty)
{
    Form(L"a.tqf");
    FillFormList(window.list, exeDir.Path());
    ASSERT_EQ(window.list.Items().Count(), 1);

    TempFolder elsewhere;
    WriteTextFile(elsewhere / L"stray.tqf", "not a form of ours");
    SetCurrentDirectoryW(elsewhere.Path().c_str());
    try {
        FillFormList(window.list, elsewhere.Path());
        FAIL() << "no failure raised";
    } catch (const EInOutError& failure) {
        EXPECT_NE(failure.Message().find(elsewhere / kSourceFolderName), std::wstring::npos) << failure.Message();
    }
    EXPECT_EQ(window.list.Items().Count(), 0);
    EXPECT_EQ(CurrentFolder(), elsewhere.Path());

    // Without a window: no names, and the system's reason for the log.
    const FormList windowless = ReadFormList(elsewhere.Path());
    EXPECT_TRUE(windowless.names.empty());
    EXPECT_EQ(windowless.folder, elsewhere / kSourceFolderName);
    EXPECT_TRUE(windowless.readError == ERROR_FILE_NOT_FOUND || windowless.readError == ERROR_PATH_NOT_FOUND)
        << windowless.readError;
}

TEST(FormListInRoot, DriveRootGivesTwoBackslashesAndIsStillFound)
{
    // R: is a drive of the test bench's own, whose root is free for this test.
    const std::wstring root = L"R:\\";
    const std::wstring source = root + kSourceFolderName;
    RemoveTree(source);
    MakeFolder(source);
    WriteTextFile(source + L"\\a.tqf", "form");
    ListAndBar window;

    FillFormList(window.list, ExtractFileDir(L"R:\\Project1.exe"));
    ASSERT_EQ(window.list.Items().Count(), 1);
    EXPECT_EQ(FormsOf(window.list, L"R:\\").PathOf(0), L"R:\\北京建安部分改动表格\\a.tqf");

    SetCurrentDirectoryW(root.c_str());
    RemoveTree(source);
}

TEST(FormListInRoot, ListingTheRootItselfAddsNoSecondBackslash)
{
    const std::wstring root = L"S:\\";
    WriteTextFile(root + L"root.tqf", "form");
    ListAndBar window;
    window.list.ApplyFilePath(root);
    ASSERT_EQ(window.list.Items().Count(), 1);
    EXPECT_EQ(FormsOf(window.list, root).PathOf(0), L"S:\\root.tqf");
    DeleteFileW((root + L"root.tqf").c_str());
}
