// The progress bar keeps its position inside its range, as the common control does.
#include "tests/support/TestWindow.h"

#include <commctrl.h>
#include <gtest/gtest.h>

TEST(ProgressBar, StartsFromItsLayoutAndKeepsThePositionInRange)
{
    ListAndBar window;
    TProgressBar& bar = window.bar;
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 40);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(GetWindowLongW(bar.Handle(), GWL_STYLE) & PBS_SMOOTH);

    const struct {
        int max, position, expected;
    } cases[] = {
        {40, 12, 12}, {40, 41, 40}, {40, -3, 0}, {3, 3, 3}, {0, 1, 0},
    };
    for (const auto& [max, position, expected] : cases) {
        bar.SetMax(max);
        bar.SetPosition(position);
        EXPECT_EQ(bar.Position(), expected) << max << " " << position;
    }
    bar.SetMax(10);
    bar.SetPosition(9);
    bar.SetMax(5); // a smaller range pulls the position in
    EXPECT_EQ(bar.Position(), 5);
    PBRANGE range{};
    SendMessageW(bar.Handle(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 5);
}
