/*
 * Checks crfDescription against a table of CRF values. The table holds both ends of each quality
 * band and the values just outside the banded range (4 and 36). It also holds a negative value and
 * one far above it (51), and values outside 5 to 35 must get the generic hint.
 */
#include "Quorvane/core/CrfDescription.h"

#include <gtest/gtest.h>

using Quorvane::crfDescription;

TEST(CrfDescription, BandsIncludeTheirBoundsAndOutsideValuesGetTheGenericHint)
{
    const char* const generic = ": Lower = higher quality, larger files";
    const char* const almostNone = ": Almost no compression; human eye can't distinguish below ~10";
    const char* const extreme
        = ": Extremely high quality; file size skyrockets; practically lossless";
    const char* const veryHigh = ": Very high quality; large file; near visually lossless";
    const char* const transparent
        = ": Visually transparent; indistinguishable from source to most viewers";
    const char* const good = ": Good quality; balanced file size";
    const char* const lower = ": Lower quality; streaming-friendly; smaller files";
    // Each band appears as its lowest and highest value, so moving any bound by one breaks a case:
    // 17 must stay very high and 18 transparent.
    const std::vector<std::pair<int, const char*>> cases {
        { -1, generic },
        { 4, generic },
        { 5, almostNone },
        { 10, almostNone },
        { 11, extreme },
        { 14, extreme },
        { 15, veryHigh },
        { 17, veryHigh },
        { 18, transparent },
        { 23, transparent },
        { 24, good },
        { 27, good },
        { 28, lower },
        { 35, lower },
        { 36, generic },
        { 51, generic },
    };
    for (const auto& [crf, band] : cases) {
        // The expected text is "CRF ", the number, then the band's suffix, e.g. 24 gives "CRF 24:
        // Good quality; balanced file size". The streamed crf names the failing case.
        EXPECT_EQ(crfDescription(crf).toStdString(), "CRF " + std::to_string(crf) + band) << crf;
    }
}
