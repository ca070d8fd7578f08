#pragma once

#include <QString>

#include <cstdint>

namespace Quorvane
{

struct BatchConversionStats;

// The texts the progress views show for durations, shares and sizes. A
// value that is not finite shows "--".
namespace ProgressTexts
{

// "1h 2m 5s", "59m 59s", "42s": hours only from an hour on.
QString formatTime(double seconds);
// "62m 5s", "0m 42s": minutes never fold into hours.
QString formatMinutesSeconds(double seconds);
// A progress value 0...1 as a whole percentage, truncated: 0.999 is "99%".
QString percent(double progress);
// Completed files over all files, truncated: 3 of 8 is 37.
int completedPercent(const BatchConversionStats& stats);
// Output bytes over input bytes, in per cent; 0 without input.
double compressionPercent(const BatchConversionStats& stats);
// "%.1f" of a value; "--" when it is not finite.
QString oneDecimal(double value);
// A byte count as file managers show it: "Zero KB", "999 bytes", "12 KB",
// "5.2 MB", "1.25 GB" (powers of 1000).
QString byteCount(int64_t bytes);

} // namespace ProgressTexts

} // namespace Quorvane
