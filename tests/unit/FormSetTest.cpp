// The form set's id, as a deployment tool compares it with the release's.
#include "system/Handles.h"
#include "system/Sha256.h"
#include "tests/support/TestFiles.h"
#include "upgrade/FormSet.h"

#include <gtest/gtest.h>

TEST(FormSet, TheIdIsWhatSha256sumPrintsForTheForms)
{
    // Known digests (GNU coreutils): sha256sum of these bytes, and
    // `LC_ALL=C sha256sum -- *.tqf | sha256sum` over the three forms.
    const Sha256 sha256;
    const Checked<std::string> formA = sha256.Hex("form a");
    EXPECT_EQ(formA.value, "03de7632def12d4f47bf531cddd7acab54b6e68a3d17a8520b95519b2686fbcc");
    EXPECT_EQ(formA.error, 0u);
    EXPECT_EQ(sha256.Hex("").value, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    TempFolder exeDir;
    const std::wstring source = exeDir / kSourceFolderName;
    MakeFolder(source);
    WriteTextFile(source + L"\\a.tqf", "form a");
    WriteTextFile(source + L"\\B.tqf", "form B");
    WriteTextFile(source + L"\\钢筋安装工程检验批.tqf", "钢筋");
    const FormList forms = ReadFormList(exeDir.Path());
    // The list's own order ignores letter case; the id's lines go by the names' bytes.
    ASSERT_EQ(forms.names, (std::vector<std::wstring>{L"a.tqf", L"B.tqf", L"钢筋安装工程检验批.tqf"}));
    const FormSetId id = FormSetIdOf(forms);
    EXPECT_EQ(id.id, L"c24568ea1824be616d467ba918c5d696ab0c69bbf8b0b7320cae7cc486e1ed69");
    EXPECT_EQ(id.error, 0u);
    // Made from digests a run took as it copied, in any order, it is the same id.
    const FormDigests digests{{L"钢筋安装工程检验批.tqf", sha256.Hex("钢筋").value},
                              {L"a.tqf", sha256.Hex("form a").value},
                              {L"B.tqf", sha256.Hex("form B").value}};
    EXPECT_EQ(FormSetIdOf(digests, sha256).id, id.id);

    // Another byte in one form is another set.
    WriteTextFile(source + L"\\B.tqf", "form b");
    EXPECT_NE(FormSetIdOf(forms).id, id.id);
    SetCurrentDirectoryW(exeDir.Path().c_str()); // let the folder go
}

TEST(FormSet, AFormThatCannotBeReadGivesNoIdAndSaysWhich)
{
    TempFolder exeDir;
    const std::wstring source = exeDir / kSourceFolderName;
    MakeFolder(source);
    WriteTextFile(source + L"\\a.tqf", "form a");
    WriteTextFile(source + L"\\b.tqf", "form b");
    const FormList forms = ReadFormList(exeDir.Path());
    UniqueFile held(CreateFileW((source + L"\\b.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const FormSetId id = FormSetIdOf(forms);
    EXPECT_EQ(id.id, L"");
    EXPECT_EQ(id.unreadableForm, L"b.tqf");
    EXPECT_EQ(id.error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    held.reset();
    SetCurrentDirectoryW(exeDir.Path().c_str());
}
