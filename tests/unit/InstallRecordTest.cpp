// The record of the installed forms against the real registry, and what the log says of it.
#include "system/Handles.h"
#include "system/Registry.h"
#include "system/Utf8.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/TestFiles.h"
#include "upgrade/JournaledChange.h"
#include "upgrade/InstallationLookup.h"
#include "upgrade/UpgradeLog.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kId[] = L"c24568ea1824be616d467ba918c5d696ab0c69bbf8b0b7320cae7cc486e1ed69";

class InstallRecord : public ::testing::Test {
protected:
    InstallationRecord installation;
    TempFolder folder;
    HeldFolder notHeld; // the end of a run that began no change never reads its journal
    Journal journal{folder.Path(), notHeld, notHeld};

    // The end of a run over three forms, on the registered installation or
    // not, that changed a form (with no journal it could keep) or nothing.
    RecordResult Finish(bool complete, const FormSetId& installed, bool takesRecord = true, bool changed = true)
    {
        JournaledChange change(journal, takesRecord);
        if (changed)
            change.BeginRun(L"package", {{L"a.tqf", "", kDigest}});
        return change.FinishRun(complete, 3, installed, L"3.0.1.0");
    }
    static constexpr char kDigest[] = "c24568ea1824be616d467ba918c5d696ab0c69bbf8b0b7320cae7cc486e1ed69";
};

} // namespace

TEST_F(InstallRecord, ACompleteRunWritesItAndAnIncompleteOneTakesTheIdAway)
{
    const RecordResult written = Finish(true, {kId, 0, L""});
    EXPECT_EQ(written.change, RecordResult::Change::Written);
    EXPECT_EQ(written.error, 0u);
    EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(kId));
    EXPECT_EQ(RecordText(kVersionValue), std::optional<std::wstring>(L"3.0.1.0"));

    // A run on another folder changes nothing, complete or not.
    for (const bool complete : {true, false}) {
        EXPECT_EQ(Finish(complete, {L"another", 0, L""}, false).change, RecordResult::Change::None);
        EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(kId));
    }

    // One that changed nothing leaves the record as it was.
    EXPECT_EQ(Finish(false, {}, true, false).change, RecordResult::Change::None);
    EXPECT_EQ(RecordText(kFormSetValue), std::optional<std::wstring>(kId));

    const RecordResult removed = Finish(false, {});
    EXPECT_EQ(removed.change, RecordResult::Change::FormSetRemoved);
    EXPECT_EQ(removed.error, 0u);
    EXPECT_EQ(RecordText(kFormSetValue), std::nullopt);
    EXPECT_EQ(RecordText(kVersionValue), std::optional<std::wstring>(L"3.0.1.0")) << "the rest stays";
    const RecordResult none = Finish(false, {});
    EXPECT_EQ(none.error, 0u) << "no id to remove is no failure";
    EXPECT_EQ(none.change, RecordResult::Change::None) << "nor said to be removed";
    LogEntry entry;
    entry.record = removed;
    EXPECT_NE(LogText(entry).find(L"有表格未能安装，已从安装记录 HKLM\\SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade 中删除 FormSet\r\n"),
              std::wstring::npos)
        << Utf8(LogText(entry));
}

TEST_F(InstallRecord, AFormWithoutItsDigestTakesTheIdAwayAndIsLogged)
{
    ASSERT_EQ(Finish(true, {kId, 0, L""}).error, 0u);
    LogEntry entry;
    entry.record = Finish(true, {L"", static_cast<unsigned long>(ERROR_INVALID_FUNCTION), L"B.tqf"});
    EXPECT_EQ(entry.record.change, RecordResult::Change::FormSetRemoved);
    EXPECT_EQ(RecordText(kFormSetValue), std::nullopt) << "an id the run could not make claims nothing";
    const std::wstring text = LogText(entry);
    EXPECT_NE(text.find(L"无法写入安装记录 HKLM\\SOFTWARE\\QuendravTech\\Tarvenzo\\3.0\\FormUpgrade：无法计算表格 B.tqf 的 SHA-256："),
              std::wstring::npos)
        << Utf8(text);
    EXPECT_NE(text.find(L"已从安装记录中删除 FormSet\r\n"), std::wstring::npos) << Utf8(text);
}

TEST(InstallRecordWithoutHost, NoKeyIsMadeWhereTheHostHasNone)
{
    RemoveInstallationRecord();
    const RecordResult result = WriteFormRecord(3, kId, L"3.0.1.0");
    EXPECT_EQ(result.error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\QuendravTech\\Tarvenzo\\3.0"));
    const Checked<bool> removed = RemoveFormSet();
    EXPECT_EQ(removed.error, 0u) << "no record is nothing to take away";
    EXPECT_FALSE(removed.value);
}
