/*
 * Checks that ExactSum's value is the exact sum of the values it currently holds, rounded once,
 * whatever was added and removed before. It also checks that an overflow stays until clear()
 * resets it.
 */
#include "Quorvane/core/ExactSum.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using Quorvane::ExactSum;

// Whatever was added and taken out before, the sum is the values held now,
// rounded once.
TEST(ExactSum, HoldsTheSumOfTheValuesItHoldsNowWithoutRoundingErrors)
{
    struct Case {
        const char* what;
        std::vector<double> added;
        std::vector<double> removed;
        double sum;
    };
    // In the second case, plain doubles would lose the 1 against 1e16, since 1e16 + 1 is not
    // representable. Removing 1e16 must still leave exactly 1.001.
    const std::vector<Case> cases {
        { "nothing", {}, {}, 0 },
        { "a small value beside a large one taken out again", { 1e16, 1, 1e-3 }, { 1e16 }, 1.001 },
        { "tenths", { 0.1, 0.2, 0.3 }, {}, 0.6 },
        // The two left, added once: rounded once.
        { "tenths taken out in another order", { 0.1, 0.2, 0.3, 0.7 }, { 0.3, 0.1 }, 0.2 + 0.7 },
        { "everything taken out", { 0.1, 1e-300, 1e300, -5 }, { -5, 1e300, 0.1, 1e-300 }, 0 },
        { "values beyond 1 and below 0", { 1.5, -0.5, 1e-320 }, { 1e-320 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExactSum sum;
        for (double value : c.added)
            sum.add(value);
        for (double value : c.removed)
            sum.remove(value);
        EXPECT_EQ(sum.value(), c.sum);
        EXPECT_FALSE(sum.hasOverflowed());
    }

    // A value changed a million times, beside others.
    ExactSum sum;
    sum.add(1);
    sum.add(1.0 / 3);
    double held = 0;
    // Each step removes the previous held value and adds a new one. Ordinary running sums would
    // pile up a million roundings, but here only 1, 1/3 and the last held value remain.
    for (int i = 1; i <= 1'000'000; ++i) {
        sum.remove(held);
        held = i / 1'000'001.0;
        sum.add(held);
    }
    sum.remove(held);
    sum.remove(1.0 / 3);
    // After held and 1/3 are removed, only the 1 is left, so the value must be exactly 1 with no
    // drift.
    EXPECT_EQ(sum.value(), 1);
}

TEST(ExactSum, AnOverflowIsKeptUntilCleared)
{
    const double largest = std::numeric_limits<double>::max();
    ExactSum sum;
    sum.add(largest);
    sum.add(largest);
    EXPECT_TRUE(sum.hasOverflowed());
    EXPECT_EQ(sum.value(), std::numeric_limits<double>::infinity());
    // Once overflowed, removing a value does not bring back a finite sum.
    sum.remove(largest);
    EXPECT_EQ(sum.value(), std::numeric_limits<double>::infinity());
    sum.clear();
    EXPECT_FALSE(sum.hasOverflowed());
    EXPECT_EQ(sum.value(), 0);
    // After clear() the sum works again, and two negative maxima overflow to minus infinity.
    sum.add(-largest);
    sum.add(-largest);
    EXPECT_EQ(sum.value(), -std::numeric_limits<double>::infinity());
}
