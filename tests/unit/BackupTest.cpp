// The list that says what a backup holds, read back as it was written.
#include "system/Utf8.h"
#include "upgrade/Backup.h"

#include <gtest/gtest.h>

TEST(BackupList, IsReadBackAsItWasWritten)
{
    BackupContents none;
    none.recordKept = true; // the record was kept, but there was none before the run
    none.entries = {{false, L"钢筋 安装.tqf", std::string(64, 'a')}, {true, L"new.tqf", std::string(64, 'b')}};
    BackupContents some;
    some.recordKept = true;
    some.recordBefore = {true, L"c24568ea", L"2026-12-15T08:30:00Z", std::nullopt, 40};
    BackupContents elsewhere; // a run on another folder: no record to put back

    for (const BackupContents* contents : {&none, &some, &elsewhere}) {
        const std::string text = BackupListText(*contents);
        SCOPED_TRACE(text);
        BackupContents read;
        ASSERT_TRUE(ReadBackupList(text, read));
        EXPECT_EQ(read.recordKept, contents->recordKept);
        EXPECT_EQ(read.recordBefore.exists, contents->recordBefore.exists);
        EXPECT_EQ(read.recordBefore.formSet, contents->recordBefore.formSet);
        EXPECT_EQ(read.recordBefore.installed, contents->recordBefore.installed);
        EXPECT_EQ(read.recordBefore.version, contents->recordBefore.version);
        EXPECT_EQ(read.recordBefore.forms, contents->recordBefore.forms);
        ASSERT_EQ(read.entries.size(), contents->entries.size());
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].added, contents->entries[i].added);
            EXPECT_EQ(read.entries[i].name, contents->entries[i].name);
            EXPECT_EQ(read.entries[i].installedSha256, contents->entries[i].installedSha256);
        }
    }
    BackupContents read;
    EXPECT_FALSE(ReadBackupList("not a backup list\n", read));
    EXPECT_FALSE(ReadBackupList(BackupListText(none) + "moved\tx\ty.tqf\n", read));
}
