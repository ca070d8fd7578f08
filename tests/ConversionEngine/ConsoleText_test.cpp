/*
 * Checks that shortestText prints doubles and floats in the shortest form that reads back exactly,
 * keeping ".0" on whole numbers and switching to an exponent for very large or small values. It
 * also checks that consoleDate prints dates in UTC.
 */
#include "ConversionEngine/ConsoleText.h"
#include "EngineTestSupport.h"

#include <QTimeZone>

#include <limits>

using namespace ConversionEngine;

TEST(ConsoleText, ShortestExactNumbersWithWholeNumbersKeepingPointZero)
{
    const std::pair<double, const char*> doubles[]
        = { { 25.0, "25.0" }, { 1920.0, "1920.0" }, { 100000.0, "100000.0" }, { 0.0, "0.0" },
              { -2.0, "-2.0" }, { 1440.0 / 1080.0, "1.3333333333333333" }, { 0.5625, "0.5625" },
              { 0.1 + 0.2, "0.30000000000000004" }, { 1e16, "1e+16" }, { 1e-7, "1e-07" },
              { std::numeric_limits<double>::quiet_NaN(), "nan" } };
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(shortestText(value), QString::fromLatin1(text));

    // Floats print at float precision, so 29.97f gives "29.97" and not the longer digits of its
    // double value.
    const std::pair<float, const char*> floats[] = { { 25.0f, "25.0" }, { 29.97f, "29.97" },
        { 29.97003f, "29.97003" }, { 23.976f, "23.976" } };
    for (const auto& [value, text] : floats)
        EXPECT_EQ(shortestText(value), QString::fromLatin1(text));
}

TEST(ConsoleText, DatesInUtc)
{
    const QDateTime berlin(QDate(2024, 5, 1), QTime(14, 34, 56), QTimeZone("Europe/Berlin"));
    // Berlin is two hours ahead of UTC in May, so 14:34:56 there is 12:34:56 UTC.
    EXPECT_EQ(consoleDate(berlin), QStringLiteral("2024-05-01 12:34:56 +0000"));
}
