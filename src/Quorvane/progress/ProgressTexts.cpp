/*
 * Turns durations, progress fractions, batch statistics and byte counts into the short strings the
 * progress views show. The string formatters that take a double return the shared "--" text when
 * the value is not finite. The time and percent ones first pass their value through wholeSeconds,
 * which truncates it to a whole count.
 */
#include "Quorvane/progress/ProgressTexts.h"

#include "Quorvane/core/BatchConversionStats.h"

#include <cmath>
#include <limits>

namespace Quorvane::ProgressTexts
{

namespace
{

const QString notANumber = QStringLiteral("--");

// Truncates toward zero; nothing for values a 64-bit count cannot hold.
std::optional<int64_t> wholeSeconds(double seconds)
{
    // The bound sits just under the largest 64-bit value, about 9.22e18, so the cast below cannot
    // overflow; NaN and infinities already fail isfinite.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18)
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}

} // namespace

QString formatTime(double seconds)
{
    const std::optional<int64_t> whole = wholeSeconds(seconds);
    if (!whole)
        return notANumber;
    const int64_t t = *whole;
    // From 3600 seconds on, all three parts show: 3725 gives 1h 2m 5s.
    if (t >= 3600)
        return QStringLiteral("%1h %2m %3s").arg(t / 3600).arg((t % 3600) / 60).arg(t % 60);
    // Below an hour t % 3600 is t itself, so 45 gives "45s" and 125 gives "2m 5s".
    if (t % 3600 < 60)
        return QStringLiteral("%1s").arg(t % 60);
    return QStringLiteral("%1m %2s").arg((t % 3600) / 60).arg(t % 60);
}

QString formatMinutesSeconds(double seconds)
{
    const std::optional<int64_t> whole = wholeSeconds(seconds);
    if (!whole)
        return notANumber;
    const int64_t t = *whole;
    // The second part is the remainder after whole minutes: 150 gives "2m 30s".
    return QStringLiteral("%1m %2s").arg(t / 60).arg(t - (t / 60) * 60);
}

QString percent(double progress)
{
    // Reuses the truncation of wholeSeconds on the scaled value: 0.426 becomes 42.6 and then
    // "42%".
    const std::optional<int64_t> whole = wholeSeconds(progress * 100);
    if (!whole)
        return notANumber;
    return QString::number(*whole) + QLatin1Char('%');
}

int completedPercent(const BatchConversionStats& stats)
{
    // Covers an empty batch and avoids a division by zero; otherwise 1 of 3 gives 33.
    if (stats.totalFiles < 1)
        return 0;
    return static_cast<int>(
        static_cast<double>(stats.completedFiles) / static_cast<double>(stats.totalFiles) * 100.0);
}

double compressionPercent(const BatchConversionStats& stats)
{
    if (stats.totalInputSize < 1)
        return 0;
    return static_cast<double>(stats.totalOutputSize) / static_cast<double>(stats.totalInputSize)
        * 100.0;
}

QString oneDecimal(double value)
{
    if (!std::isfinite(value))
        return notANumber;
    return QString::asprintf("%.1f", value);
}

QString byteCount(int64_t bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    const double value = static_cast<double>(bytes);
    if (value < 1e6)
        return QString::number(std::llround(value / 1e3)) + QStringLiteral(" KB");
    if (value < 1e9)
        return QString::asprintf("%.1f MB", value / 1e6);
    if (value < 1e12)
        return QString::asprintf("%.2f GB", value / 1e9);
    return QString::asprintf("%.2f TB", value / 1e12);
}

} // namespace Quorvane::ProgressTexts
