/*
 * Keeps one set of four texts per field order: display name, short name, description and icon
 * name. Each public function returns one of them, converted from UTF-8.
 */
#include "ConversionEngine/settings/FieldDominance.h"

namespace ConversionEngine
{

namespace
{
struct DominanceTexts {
    const char* displayName;
    const char* shortName;
    const char* description;
    const char* iconName;
};

// Returns string literals, so the pointers stay valid for the life of the program.
DominanceTexts texts(FieldDominance dominance)
{
    switch (dominance) {
    case FieldDominance::progressive:
        // Progressive uses the same text for its display and short names.
        return { "Progressive", "Progressive", "Non-interlaced content (progressive scan)", "tv" };
    case FieldDominance::topFieldFirst:
        return { "Top Field First", "TFF",
            "Interlaced with top field displayed first (common in PAL)", "arrow.up.tv" };
    case FieldDominance::bottomFieldFirst:
        return { "Bottom Field First", "BFF",
            "Interlaced with bottom field displayed first (common in NTSC)", "arrow.down.tv" };
    }
    // Reached only for a value outside the enum; every text comes back empty.
    return { "", "", "", "" };
}
} // namespace

QString displayName(FieldDominance dominance)
{
    return QString::fromUtf8(texts(dominance).displayName);
}

QString shortName(FieldDominance dominance)
{
    return QString::fromUtf8(texts(dominance).shortName);
}

QString description(FieldDominance dominance)
{
    return QString::fromUtf8(texts(dominance).description);
}

QString iconName(FieldDominance dominance)
{
    return QString::fromUtf8(texts(dominance).iconName);
}

} // namespace ConversionEngine
