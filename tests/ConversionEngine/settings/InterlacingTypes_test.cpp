/*
 * Checks the interlacing settings types against fixed tables: raw values, labels, descriptions,
 * speed and quality ratings, icon and colour names, and near-miss strings or numbers that must
 * match no case. DeinterlacingMethod's raw value is its full name, and its shorter label embeds
 * both ratings. DeinterlacingSettings is tested as a value type. Its equality covers all four
 * constructor arguments, equal values must hash alike, and it must work as a key in both
 * std::unordered_set and QSet.
 */
#include "ConversionEngine/settings/DeinterlacingMethod.h"
#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "ConversionEngine/settings/FieldDominance.h"
#include "ConversionEngine/settings/InterlacingConfidence.h"
#include "ConversionEngine/settings/InterlacingHandlingMode.h"
#include "EngineTestSupport.h"

#include <QSet>

#include <unordered_set>

using namespace ConversionEngine;
using enginetest::expectNoCase;
using enginetest::expectPublishedTable;

TEST(InterlacingHandlingMode, RawValuesLabelsAndDescriptions)
{
    // Raw values are the same title-case text that displayName returns, so lower-case, unspaced or
    // trailing-space variants must fail to parse.
    expectPublishedTable<InterlacingHandlingMode>(
        { { InterlacingHandlingMode::keepOriginal, "Keep Original" },
            { InterlacingHandlingMode::makeProgressive, "Make Progressive" } });
    expectNoCase<InterlacingHandlingMode>(
        { "make progressive", "MakeProgressive", "Make Progressive ", "Keep original", "" });

    EXPECT_EQ(displayName(InterlacingHandlingMode::keepOriginal), QStringLiteral("Keep Original"));
    EXPECT_EQ(
        displayName(InterlacingHandlingMode::makeProgressive), QStringLiteral("Make Progressive"));
    // The description text is compared exactly, including the container names in parentheses, so
    // any change in wording fails here.
    EXPECT_EQ(description(InterlacingHandlingMode::keepOriginal),
        QStringLiteral("Preserve the original interlaced format when the output codec supports "
                       "it (MOV, MXF, AVI)"));
    EXPECT_EQ(description(InterlacingHandlingMode::makeProgressive),
        QStringLiteral("Convert interlaced content to progressive using deinterlacing"));
}

TEST(DeinterlacingMethod, FullNamesAreRawValuesWithRatingsAndTexts)
{
    // Each row holds a method's full name, its label, its speed and quality ratings out of 5, and
    // its two descriptive texts.
    struct Row {
        DeinterlacingMethod method;
        const char* fullName;
        const char* label;
        int speed, quality;
        const char* description;
        const char* recommendedFor;
    };
    // Each label is the short name followed by "Speed: n/5 - Quality: m/5". The short name is the
    // part of the full name before the parenthesis, and Linear Blend has no parenthesis, so its
    // short name is its whole full name.
    const Row rows[] = {
        { DeinterlacingMethod::yadif, "YADIF (Yet Another Deinterlacing Filter)",
            "YADIF - Speed: 2/5 - Quality: 4/5", 2, 4,
            "High quality, good for most content. Provides excellent edge preservation.",
            "General purpose, films, documentaries" },
        { DeinterlacingMethod::bwdif, "BWDIF (Bob Weaver Deinterlacing Filter)",
            "BWDIF - Speed: 3/5 - Quality: 3/5", 3, 3,
            "Fast processing, ideal for sports and high-motion content.",
            "Sports, news, high-motion content" },
        { DeinterlacingMethod::w3fdif, "W3FDIF (Weighted 3-Field Deinterlacing)",
            "W3FDIF - Speed: 1/5 - Quality: 5/5", 1, 5,
            "Best quality available, slower processing. Ideal for archival work.",
            "Archival work, film restoration" },
        { DeinterlacingMethod::linearBlend, "Linear Blend",
            "Linear Blend - Speed: 4/5 - Quality: 2/5", 4, 2,
            "Simple and fast processing with good compatibility.", "Quick conversion, previews" },
        { DeinterlacingMethod::bob, "Bob (Simple Field Doubling)",
            "Bob - Speed: 5/5 - Quality: 1/5", 5, 1,
            "Fastest processing, lower quality. Good for real-time preview.",
            "Real-time playback, streaming" },
    };
    // The parse table is built from the full names, so the short names "YADIF" and "Bob" are
    // rejected as raw values.
    std::vector<std::pair<DeinterlacingMethod, QString>> table;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fullName);
        table.emplace_back(row.method, QString::fromUtf8(row.fullName));
        EXPECT_EQ(fullName(row.method), QString::fromUtf8(row.fullName));
        EXPECT_EQ(displayName(row.method), QString::fromUtf8(row.label));
        EXPECT_EQ(speedRating(row.method), row.speed);
        EXPECT_EQ(qualityRating(row.method), row.quality);
        // For all five methods the two ratings total 6, running from bob (speed 5, quality 1) to
        // w3fdif (speed 1, quality 5).
        EXPECT_EQ(speedRating(row.method) + qualityRating(row.method), 6);
        EXPECT_EQ(description(row.method), QString::fromUtf8(row.description));
        EXPECT_EQ(recommendedFor(row.method), QString::fromUtf8(row.recommendedFor));
    }
    expectPublishedTable<DeinterlacingMethod>(table);
    expectNoCase<DeinterlacingMethod>(
        { "YADIF", "yadif", "Bob", "linear blend", "Linear Blend ", "" });
}

TEST(FieldDominance, IntegerRawValuesAndTexts)
{
    // FieldDominance uses integer raw values 0 to 2, so 3, -1 and 100 match no case.
    expectPublishedTable<FieldDominance>({ { FieldDominance::progressive, 0 },
        { FieldDominance::topFieldFirst, 1 }, { FieldDominance::bottomFieldFirst, 2 } });
    expectNoCase<FieldDominance>({ 3, -1, 100 });

    // Each tuple holds display name, short name, description and icon name, in that order. Only
    // the interlaced cases get the abbreviations TFF and BFF; progressive's short name equals its
    // display name.
    const std::tuple<FieldDominance, const char*, const char*, const char*, const char*> rows[] = {
        { FieldDominance::progressive, "Progressive", "Progressive",
            "Non-interlaced content (progressive scan)", "tv" },
        { FieldDominance::topFieldFirst, "Top Field First", "TFF",
            "Interlaced with top field displayed first (common in PAL)", "arrow.up.tv" },
        { FieldDominance::bottomFieldFirst, "Bottom Field First", "BFF",
            "Interlaced with bottom field displayed first (common in NTSC)", "arrow.down.tv" },
    };
    for (const auto& [dominance, label, shortLabel, text, icon] : rows) {
        SCOPED_TRACE(label);
        EXPECT_EQ(displayName(dominance), QString::fromUtf8(label));
        EXPECT_EQ(shortName(dominance), QString::fromUtf8(shortLabel));
        EXPECT_EQ(description(dominance), QString::fromUtf8(text));
        EXPECT_EQ(iconName(dominance), QString::fromUtf8(icon));
    }
}

TEST(InterlacingConfidence, RawValuesLabelsAndColours)
{
    expectPublishedTable<InterlacingConfidence>({ { InterlacingConfidence::certain, "Certain" },
        { InterlacingConfidence::likely, "Likely" },
        { InterlacingConfidence::uncertain, "Uncertain" },
        { InterlacingConfidence::progressive, "Progressive" } });
    // Confidence raw values are title case, so lower-case, all-caps and trailing-space forms are
    // rejected.
    expectNoCase<InterlacingConfidence>({ "certain", "Likely ", "PROGRESSIVE", "" });

    const std::pair<InterlacingConfidence, const char*> colours[]
        = { { InterlacingConfidence::certain, "green" },
              { InterlacingConfidence::likely, "yellow" },
              { InterlacingConfidence::uncertain, "orange" },
              { InterlacingConfidence::progressive, "blue" } };
    for (const auto& [confidence, colour] : colours) {
        // displayName is compared with rawValue rather than a literal, so labels must stay
        // identical to the raw values.
        EXPECT_EQ(displayName(confidence), rawValue(confidence));
        EXPECT_EQ(color(confidence), QString::fromUtf8(colour));
    }
}

TEST(DeinterlacingSettings, EqualOnlyWhenAllFourFieldsAreEqual)
{
    // The base settings are first flag true, yadif, no field dominance and last flag true. Each
    // row after the first changes exactly one of these.
    const DeinterlacingSettings windowDefault { true, DeinterlacingMethod::yadif, std::nullopt,
        true };
    struct Row {
        DeinterlacingSettings other;
        bool equal;
    };
    // An empty dominance is unequal to FieldDominance::progressive, so unset and progressive are
    // kept apart.
    const Row rows[] = {
        { { true, DeinterlacingMethod::yadif, std::nullopt, true }, true },
        { { true, DeinterlacingMethod::yadif, FieldDominance::progressive, true }, false },
        { { false, DeinterlacingMethod::yadif, std::nullopt, true }, false },
        { { true, DeinterlacingMethod::bwdif, std::nullopt, true }, false },
        { { true, DeinterlacingMethod::yadif, std::nullopt, false }, false },
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windowDefault == rows[i].other, rows[i].equal);
        // Hashes are compared only for equal pairs, since unequal settings may share a hash.
        if (rows[i].equal) {
            EXPECT_EQ(windowDefault.hash(), rows[i].other.hash());
        }
    }
    const DeinterlacingSettings tff { true, DeinterlacingMethod::yadif,
        FieldDominance::topFieldFirst, true };
    // Two different dominances that are both set are also unequal.
    EXPECT_NE(tff,
        (DeinterlacingSettings {
            true, DeinterlacingMethod::yadif, FieldDominance::bottomFieldFirst, true }));

    // The five rows differ pairwise, so each set must keep all five. The type must therefore work
    // with std::hash and with the hash QSet uses.
    std::unordered_set<DeinterlacingSettings> stdSet;
    QSet<DeinterlacingSettings> qtSet;
    for (const Row& row : rows) {
        stdSet.insert(row.other);
        qtSet.insert(row.other);
    }
    EXPECT_EQ(stdSet.size(), 5u);
    EXPECT_EQ(qtSet.size(), 5);
}
