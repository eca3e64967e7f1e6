// What "the window stays on the screen" means along one axis of the
// desktop, for the window tests of either widget set.
#pragma once

#include <gtest/gtest.h>

// A window designed at `designed` with a frame of `size`, placed at `placed`
// with an extent of `extent`, in a work area from `low` to `high`.
struct TPlacedAxis {
    const char *name;
    int designed, size, placed, extent, low, high;
};

// In place while the frame fits, else against the far edge, else at the
// near edge and cut to the work area.
inline void ExpectPlacedOnTheScreen(const TPlacedAxis &a)
{
    SCOPED_TRACE(a.name);
    if (a.designed + a.size <= a.high) {
        EXPECT_EQ(a.placed, a.designed);
        EXPECT_EQ(a.extent, a.size);
    } else if (a.size <= a.high - a.low) {
        EXPECT_EQ(a.placed + a.extent, a.high);
        EXPECT_EQ(a.extent, a.size);
    } else {
        EXPECT_EQ(a.placed, a.low);
        EXPECT_EQ(a.extent, a.high - a.low);
    }
}
