// The safe replace under interference: files held for a moment, long names, and
// what a cut-off run leaves behind.
#include "system/Handles.h"
#include "system/SafeCopy.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>


namespace {

// Counts the pauses a copy asks for, without waiting.
struct CountedPauses : CopyObserver {
    unsigned long paused = 0;
    void Pause(unsigned long milliseconds) override { paused += milliseconds; }
};

UniqueFile HoldUnshared(const std::wstring& path)
{
    return UniqueFile(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

TEST(RetryBudget, AboutThreeSecondsAFileAndTenInAll)
{
    RetryBudget budget;
    unsigned long inAll = 0;
    for (int file = 0; file < 5; ++file) {
        budget.StartFile();
        unsigned long forFile = 0, pauses = 0;
        while (const unsigned long pause = budget.NextPause()) {
            EXPECT_LE(pause, 400u);
            forFile += pause;
            ++pauses;
        }
        EXPECT_LE(forFile, 3000u);
        if (file < 3) {
            EXPECT_EQ(forFile, 3000u) << "file " << file;
        }
        if (file == 0) {
            EXPECT_GT(pauses, 5u) << "short pauses first";
        }
        inAll += forFile;
    }
    EXPECT_EQ(inAll, 10000u);
}

TEST(SafeCopy, OnlyBriefHoldsAreTriedAgain)
{
    TempFolder folder;
    WriteTextFile(folder / L"source.tqf", "new");
    CountedPauses pauses;
    RetryBudget budget;
    // A missing target folder fails at once.
    EXPECT_EQ(CopyFileSafely(folder / L"source.tqf", folder / L"missing\\t.tqf", pauses, budget),
              static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(pauses.paused, 0u);

    // A target held for good: tried for about three seconds, then its error.
    WriteTextFile(folder / L"held.tqf", "old");
    UniqueFile held = HoldUnshared(folder / L"held.tqf");
    ASSERT_TRUE(held);
    EXPECT_TRUE(IsBriefHold(CopyFileSafely(folder / L"source.tqf", folder / L"held.tqf", pauses, budget)));
    EXPECT_EQ(pauses.paused, 3000u);
    held.reset();
    EXPECT_EQ(ReadTextFile(folder / L"held.tqf"), "old");
    EXPECT_EQ(FolderListing(folder.Path()), L"held.tqf source.tqf") << "no temporary file is left";
}
