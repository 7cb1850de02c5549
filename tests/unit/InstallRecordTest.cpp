// The record of the installed forms against the real registry, and what the log says of it.
#include "system/Handles.h"
#include "system/Registry.h"
#include "system/Utf8.h"
#include "tests/support/TestRegistry.h"
#include "upgrade/UpgradeRun.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeLog.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kId[] = L"c24568ea1824be616d467ba918c5d696ab0c69bbf8b0b7320cae7cc486e1ed69";

// A run on the registered installation over three forms, with the id it made.
UpgradeReport Report(UpgradeOutcome outcome, RunKind kind = RunKind::Upgrade)
{
    UpgradeReport report;
    report.outcome = outcome;
    report.kind = kind;
    report.keepsRecord = true;
    report.forms.resize(3);
    report.formSet.id = kId;
    return report;
}

class InstallRecord : public ::testing::Test {
protected:
    // Makes the host's key before each test and deletes it afterwards together with the
    // FormUpgrade key inside, so every test of this fixture starts without a record of forms.
    InstallationRecord installation;
};

} // namespace

TEST_F(InstallRecord, ACompleteRunWritesItAndAnIncompleteOneTakesTheIdAway)
{
    // The id and version written here are what the rest of the test checks against.
    const RecordResult written = RecordRun(Report(UpgradeOutcome::Installed), L"3.0.1.0");
    EXPECT_EQ(written.change, RecordResult::Change::Written);
    EXPECT_EQ(written.error, 0u);
    EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(kId));
    EXPECT_EQ(RecordText(kVersionValue), std::optional<std::wstring>(L"3.0.1.0"));

    // A check, a run that installed nothing, or one on another folder changes nothing.
    UpgradeReport elsewhere = Report(UpgradeOutcome::SomeFailed);
    // SomeFailed on the registered installation would take the id away, as the loop further down
    // shows. With only this flag changed, the id has to stay.
    elsewhere.keepsRecord = false;
    for (const UpgradeReport& report : {Report(UpgradeOutcome::SomeOutdated, RunKind::Check), Report(UpgradeOutcome::NotInstalled),
                                        Report(UpgradeOutcome::Declined), Report(UpgradeOutcome::NoForms), elsewhere}) {
        EXPECT_EQ(RecordRun(report, L"3.0.1.0").change, RecordResult::Change::None);
        EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(kId));
    }

    // The first pass removes the id written above. The second finds none left, and must still
    // report FormSetRemoved with error 0.
    for (const UpgradeOutcome outcome : {UpgradeOutcome::SomeFailed, UpgradeOutcome::SomeInUse}) {
        const RecordResult removed = RecordRun(Report(outcome), L"3.0.1.0");
        EXPECT_EQ(removed.change, RecordResult::Change::FormSetRemoved);
        EXPECT_EQ(removed.error, 0u) << "no id to remove is no failure";
        EXPECT_EQ(RecordText(kFormSetValue), std::nullopt);
        EXPECT_EQ(RecordText(kVersionValue), std::optional<std::wstring>(L"3.0.1.0")) << "the rest stays";
    }
    LogEntry entry;
    // The id is already gone by now; the log line is expected all the same, because it follows the
    // reported change.
    entry.record = RecordRun(Report(UpgradeOutcome::SomeFailed), L"3.0.1.0");
    EXPECT_NE(LogText(entry).find(L"有表格未能安装，已从安装记录 HKLM\\SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade 中删除 FormSet\r\n"),
              std::wstring::npos)
        << Utf8(LogText(entry));
}

TEST_F(InstallRecord, AFormWithoutItsDigestTakesTheIdAwayAndIsLogged)
{
    // Puts an id in place first. Without it, finding none at the end would prove nothing.
    ASSERT_EQ(RecordRun(Report(UpgradeOutcome::Installed), L"3.0.1.0").error, 0u);
    UpgradeReport report = Report(UpgradeOutcome::Installed);
    // The outcome stays Installed and only the id is missing, with the error and the form that
    // caused it. So a run that installed everything still loses its id when one digest could not
    // be made.
    report.formSet = {L"", static_cast<unsigned long>(ERROR_INVALID_FUNCTION), L"B.tqf"};
    LogEntry entry;
    entry.record = RecordRun(report, L"3.0.1.0");
    EXPECT_EQ(entry.record.change, RecordResult::Change::FormSetRemoved);
    EXPECT_EQ(RecordText(kFormSetValue), std::nullopt) << "an id the run could not make claims nothing";
    const std::wstring text = LogText(entry);
    // The text searched for stops at the colon: the system's own message follows, and its wording
    // depends on the language of Windows. The closing part is therefore looked for separately.
    EXPECT_NE(text.find(L"无法写入安装记录 HKLM\\SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade：无法计算表格 B.tqf 的 SHA-256："),
              std::wstring::npos)
        << Utf8(text);
    EXPECT_NE(text.find(L"已从安装记录中删除 FormSet\r\n"), std::wstring::npos) << Utf8(text);
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F under one suite name, and
// the fixture would create the very key that has to be absent.
TEST(InstallRecordWithoutHost, NoKeyIsMadeWhereTheHostHasNone)
{
    RemoveInstallationRecord();
    const RecordResult result = WriteFormRecord(3, kId, L"3.0.1.0");
    EXPECT_EQ(result.error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    // RegCreateKeyExW makes missing parent keys as well, so a write that simply created its key
    // would leave a 3.0 key here and make the host look installed.
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0"));
    EXPECT_EQ(RemoveFormSet(), 0u) << "no record is nothing to take away";
}
