#pragma once

#include <vector>

namespace Quorvane
{

// A running sum of doubles that values can be added to and taken out of
// again without rounding errors piling up: it holds the exact sum as a few
// non-overlapping parts, and value() rounds it once. So the sum after any
// history of adds and removals is the sum of the values it holds now,
// rounded as well as a double can hold it. Each add costs a few operations
// (one per part; values of similar size make one or two).
class ExactSum
{
public:
    void add(double value);
    void remove(double value) { add(-value); }
    void clear();
    // The sum, rounded to the nearest double; infinite once an add has gone
    // beyond the range of a double (then only clear() helps).
    double value() const;
    bool hasOverflowed() const { return overflow_ != 0; }

private:
    // Non-overlapping, in increasing magnitude; their exact sum is the sum.
    std::vector<double> parts_;
    // The sign of the sum that overflowed, or 0.
    int overflow_ = 0;
};

} // namespace Quorvane
