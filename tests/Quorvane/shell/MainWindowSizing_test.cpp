/*
 * Checks sizeMainWindow against four free screen areas: the expected sizes are 80% of each
 * dimension, raised to at least 900 x 600 and capped at 2000 x 1400.
 */
#include "Quorvane/shell/MainWindowSizing.h"

#include <gtest/gtest.h>

using namespace Quorvane;

TEST(MainWindowSizing, EightyPercentOfTheFreeAreaWithinLimits)
{
    struct Case {
        QSize available;
        QSize expected;
    };
    const Case cases[] = {
        { { 1440, 875 }, { 1152, 700 } },
        { { 1000, 700 }, { 900, 600 } },
        { { 2560, 1415 }, { 2000, 1132 } },
        { { 3000, 2000 }, { 2000, 1400 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizeMainWindow(c.available), c.expected)
            << c.available.width() << " x " << c.available.height();
}
