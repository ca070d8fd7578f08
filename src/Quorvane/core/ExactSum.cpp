#include "Quorvane/core/ExactSum.h"

#include <cmath>
#include <limits>

namespace Quorvane
{

// Shewchuk's exact addition: each part absorbs the value, the rounding
// error of that addition stays behind as a smaller part.
void ExactSum::add(double value)
{
    if (overflow_ != 0)
        return;
    size_t kept = 0;
    for (double part : parts_) {
        double big = value;
        double small = part;
        if (std::abs(big) < std::abs(small))
            std::swap(big, small);
        const double high = big + small;
        const double low = small - (high - big);
        if (low != 0)
            parts_[kept++] = low;
        value = high;
    }
    parts_.resize(kept);
    if (!std::isfinite(value)) {
        overflow_ = std::signbit(value) ? -1 : 1;
        parts_.clear();
        return;
    }
    if (value != 0)
        parts_.push_back(value);
}

void ExactSum::clear()
{
    parts_.clear();
    overflow_ = 0;
}

double ExactSum::value() const
{
    if (overflow_ != 0)
        return overflow_ * std::numeric_limits<double>::infinity();
    if (parts_.empty())
        return 0;
    // From the largest part down, until an addition is no longer exact.
    size_t n = parts_.size() - 1;
    double high = parts_[n];
    double low = 0;
    while (n > 0) {
        const double x = high;
        const double y = parts_[--n];
        high = x + y;
        low = y - (high - x);
        if (low != 0)
            break;
    }
    // A result exactly halfway between two doubles is rounded by the parts
    // below it, not to even.
    if (n > 0 && ((low < 0 && parts_[n - 1] < 0) || (low > 0 && parts_[n - 1] > 0))) {
        const double twice = low * 2;
        const double rounded = high + twice;
        if (twice == rounded - high)
            high = rounded;
    }
    return high;
}

} // namespace Quorvane
