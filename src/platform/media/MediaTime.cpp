/*
 * Rational media time arithmetic: values are ticks of a per-time timescale, and results needing a
 * common scale are rounded to the nearest tick through a 128-bit rescale. Invalid times carry
 * through conversion and arithmetic, and comparisons cross-multiply so ordering and equality are
 * exact.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <numeric>

namespace platform::media {

namespace {
// value * num / den rounded to nearest, without overflow for the ranges we use.
int64_t rescale(int64_t value, int64_t num, int64_t den)
{
    const __int128 product = static_cast<__int128>(value) * num;
    const __int128 half = den / 2;
    // Halves round away from zero: 1 tick at 1000 to 600 gives (600 + 500) / 1000 = 1, and -1
    // gives (-600 - 500) / 1000 = -1, since division truncates toward zero.
    const __int128 rounded = product >= 0 ? (product + half) / den : (product - half) / den;
    return static_cast<int64_t>(rounded);
}
} // namespace

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return invalid();
    // llround also rounds halves away from zero; 1.5 s at the default 600 becomes 900 ticks.
    return MediaTime(static_cast<int64_t>(std::llround(seconds * timescale)), timescale);
}

double MediaTime::seconds() const
{
    if (!valid)
        return std::nan("");
    return static_cast<double>(value) / static_cast<double>(timescale);
}

MediaTime MediaTime::convertScale(int32_t newTimescale) const
{
    if (!valid || newTimescale <= 0)
        return invalid();
    if (newTimescale == timescale)
        return *this;
    return MediaTime(rescale(value, newTimescale, timescale), newTimescale);
}

MediaTime MediaTime::operator+(const MediaTime& other) const
{
    if (!valid || !other.valid)
        return invalid();
    if (timescale == other.timescale)
        return MediaTime(value + other.value, timescale);
    // Example: 1/600 + 1/1000 gives lcm 3000, so 5/3000 + 3/3000 = 8/3000. When the lcm does not
    // fit a 32-bit timescale, the larger scale is used and the other operand is rounded to it, so
    // the sum is no longer exact.
    const int64_t scale = std::lcm<int64_t>(timescale, other.timescale);
    if (scale > INT32_MAX) {
        const int32_t common = std::max(timescale, other.timescale);
        return MediaTime(convertScale(common).value + other.convertScale(common).value, common);
    }
    const auto s = static_cast<int32_t>(scale);
    return MediaTime(convertScale(s).value + other.convertScale(s).value, s);
}

MediaTime MediaTime::operator-(const MediaTime& other) const
{
    if (!other.valid)
        return invalid();
    return *this + MediaTime(-other.value, other.timescale);
}

MediaTime MediaTime::operator*(int64_t factor) const
{
    if (!valid)
        return invalid();
    return MediaTime(value * factor, timescale);
}

std::strong_ordering MediaTime::operator<=>(const MediaTime& other) const
{
    if (!valid || !other.valid)
        return valid <=> other.valid;
    // Cross-multiplying in 128 bits compares exactly: 1/2 and 300/600 both give 600, so they are
    // equal.
    const __int128 lhs = static_cast<__int128>(value) * other.timescale;
    const __int128 rhs = static_cast<__int128>(other.value) * timescale;
    if (lhs < rhs)
        return std::strong_ordering::less;
    if (lhs > rhs)
        return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

bool MediaTime::operator==(const MediaTime& other) const
{
    return (*this <=> other) == std::strong_ordering::equal;
}

QString MediaTime::toString() const
{
    if (!valid)
        return QStringLiteral("invalid");
    return QStringLiteral("%1/%2").arg(value).arg(timescale);
}

} // namespace platform::media
