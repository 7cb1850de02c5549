// The record of the installed forms against the real registry, and what the log says of it.
#include "system/Handles.h"
#include "system/Registry.h"
#include "system/Utf8.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"
#include "upgrade/InstallRecord.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeLog.h"

#include <gtest/gtest.h>

namespace {

std::optional<std::wstring> RecordText(const wchar_t* name)
{
    TRegistry registry(kInstallationView);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(kFormRecordKey))
        return std::nullopt;
    const std::wstring text = registry.ReadString(name);
    return text.empty() ? std::nullopt : std::optional<std::wstring>(text);
}

class InstallRecord : public ::testing::Test {
protected:
    InstallationRecord installation;
    TempFolder exeDir;
    std::wstring source = exeDir / kSourceFolderName;
    FormList forms;
    void SetUp() override
    {
        MakeFolder(source);
        WriteTextFile(source + L"\\a.tqf", "form a");
        WriteTextFile(source + L"\\B.tqf", "form B");
        WriteTextFile(source + L"\\钢筋安装工程检验批.tqf", "钢筋");
        forms = ReadFormList(exeDir.Path());
    }
    void TearDown() override { SetCurrentDirectoryW(exeDir.Path().c_str()); }
    UpgradeReport Report(UpgradeOutcome outcome, bool checkOnly = false) const
    {
        UpgradeReport report;
        report.outcome = outcome;
        report.checkOnly = checkOnly;
        return report;
    }
};

constexpr wchar_t kThreeFormsId[] = L"c24568ea1824be616d467ba918c5d696ab0c69bbf8b0b7320cae7cc486e1ed69";

} // namespace

TEST_F(InstallRecord, ACompleteRunWritesItAndAnIncompleteOneTakesTheIdAway)
{
    const RecordResult written = RecordRun(forms, Report(UpgradeOutcome::Installed), L"3.0.1.0");
    EXPECT_EQ(written.change, RecordResult::Change::Written);
    EXPECT_EQ(written.error, 0u);
    EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(kThreeFormsId));
    EXPECT_EQ(RecordText(kVersionValue), std::optional<std::wstring>(L"3.0.1.0"));

    // A check, or a run that installed nothing, changes nothing.
    for (const UpgradeReport& report : {Report(UpgradeOutcome::SomeOutdated, true), Report(UpgradeOutcome::NotInstalled),
                                        Report(UpgradeOutcome::Declined), Report(UpgradeOutcome::NoForms)}) {
        EXPECT_EQ(RecordRun(forms, report, L"3.0.1.0").change, RecordResult::Change::None);
        EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(kThreeFormsId));
    }

    for (const UpgradeOutcome outcome : {UpgradeOutcome::SomeFailed, UpgradeOutcome::SomeInUse}) {
        const RecordResult removed = RecordRun(forms, Report(outcome), L"3.0.1.0");
        EXPECT_EQ(removed.change, RecordResult::Change::FormSetRemoved);
        EXPECT_EQ(removed.error, 0u) << "no id to remove is no failure";
        EXPECT_EQ(RecordText(kFormSetValue), std::nullopt);
        EXPECT_EQ(RecordText(kVersionValue), std::optional<std::wstring>(L"3.0.1.0")) << "the rest stays";
    }
    LogEntry entry;
    entry.record = RecordRun(forms, Report(UpgradeOutcome::SomeFailed), L"3.0.1.0");
    EXPECT_NE(LogText(entry).find(L"有表格未能安装，已从安装记录 HKLM\\SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade 中删除 FormSet\r\n"),
              std::wstring::npos)
        << Utf8(LogText(entry));
}

TEST_F(InstallRecord, AFormThatCannotBeReadForTheIdLeavesTheRecordUnwrittenAndIsLogged)
{
    UniqueFile held(CreateFileW((source + L"\\B.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    LogEntry entry;
    entry.record = RecordRun(forms, Report(UpgradeOutcome::Installed), L"3.0.1.0");
    EXPECT_EQ(entry.record.error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(RecordText(kFormSetValue), std::nullopt);
    const std::wstring text = LogText(entry);
    EXPECT_NE(text.find(L"无法写入安装记录 HKLM\\SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade：无法读取表格 B.tqf："),
              std::wstring::npos)
        << Utf8(text);
}
