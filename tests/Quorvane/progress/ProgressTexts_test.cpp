/*
 * Checks the text helpers that turn durations, fractions, size ratios and byte counts into display
 * strings, feeding each formatter a table of inputs and comparing its exact output.
 */
#include "Quorvane/core/BatchConversionStats.h"
#include "Quorvane/progress/ProgressTexts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Quorvane;

TEST(ProgressTexts, DurationsReadAsTheViewsShowThem)
{
    // Fractions of a second are cut off, not rounded: 59.9 reads 59s. The minutes part starts at
    // 60 and the hours part at 3600. NaN, infinity and 1e300 all read "--".
    const std::pair<double, const char*> times[] = {
        { 0, "0s" },
        { 59.9, "59s" },
        { 60, "1m 0s" },
        { 3599, "59m 59s" },
        { 3600, "1h 0m 0s" },
        { 3725.4, "1h 2m 5s" },
        { 42, "42s" },
        { std::numeric_limits<double>::quiet_NaN(), "--" },
        { std::numeric_limits<double>::infinity(), "--" },
        { 1e300, "--" },
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(ProgressTexts::formatTime(seconds), QString::fromUtf8(text)) << seconds;

    // This form never rolls over into hours, so 3725 s reads 62m 5s, and it always shows a minutes
    // part, so 42 s reads "0m 42s".
    const std::pair<double, const char*> minutes[] = {
        { 42, "0m 42s" },
        { 125.9, "2m 5s" },
        { 3725, "62m 5s" },
        { std::numeric_limits<double>::quiet_NaN(), "--" },
    };
    for (const auto& [seconds, text] : minutes)
        EXPECT_EQ(ProgressTexts::formatMinutesSeconds(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(ProgressTexts, PercentagesRatiosAndSizes)
{
    // The value is cut off, not rounded: 0.999 reads 99%, not 100%.
    EXPECT_EQ(ProgressTexts::percent(0.999), QStringLiteral("99%"));
    EXPECT_EQ(ProgressTexts::percent(0.5), QStringLiteral("50%"));
    EXPECT_EQ(ProgressTexts::percent(1.0), QStringLiteral("100%"));
    EXPECT_EQ(
        ProgressTexts::percent(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("--"));

    BatchConversionStats stats;
    EXPECT_EQ(ProgressTexts::completedPercent(stats), 0);
    stats.totalFiles = 8;
    stats.completedFiles = 3;
    // 3 of 8 files is 37.5%, and the integer result is expected to drop the fraction.
    EXPECT_EQ(ProgressTexts::completedPercent(stats), 37);
    // With both sizes still at their defaults, the ratio is expected to be 0.0.
    EXPECT_EQ(ProgressTexts::compressionPercent(stats), 0.0);
    stats.totalInputSize = 10485760;
    stats.totalOutputSize = 5242880;
    // 5242880 out of 10485760 is half the input size, shown with one decimal as 50.0.
    EXPECT_EQ(ProgressTexts::oneDecimal(ProgressTexts::compressionPercent(stats)),
        QStringLiteral("50.0"));
    EXPECT_EQ(ProgressTexts::oneDecimal(3145728 / 1048576.0), QStringLiteral("3.0"));

    // The expected values follow 1000-based units: 5242880 / 10^6 ≈ 5.24 reads 5.2 MB, and
    // 1250000000 / 10^9 reads 1.25 GB. Zero has its own wording, and one byte is singular.
    const std::pair<int64_t, const char*> sizes[] = {
        { 0, "Zero KB" },
        { 1, "1 byte" },
        { 999, "999 bytes" },
        { 12345, "12 KB" },
        { 5242880, "5.2 MB" },
        { 1250000000, "1.25 GB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(ProgressTexts::byteCount(bytes), QString::fromUtf8(text)) << bytes;
}
