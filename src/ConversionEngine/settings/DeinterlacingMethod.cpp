/*
 * Keeps one table of facts per deinterlacing filter: short name, speed and quality ratings,
 * description and recommended use. Each query reads that table, except fullName, which returns the
 * enum's raw value. displayName joins the short name with both ratings.
 */
#include "ConversionEngine/settings/DeinterlacingMethod.h"

namespace ConversionEngine
{

namespace
{
// Ratings run 1 to 5, and speed plus quality is 6 for every method, so a faster filter always
// rates lower in quality.
struct MethodFacts {
    const char* shortName;
    int speed;
    int quality;
    const char* description;
    const char* recommendedFor;
};

MethodFacts facts(DeinterlacingMethod method)
{
    switch (method) {
    case DeinterlacingMethod::yadif:
        return { "YADIF", 2, 4,
            "High quality, good for most content. Provides excellent edge preservation.",
            "General purpose, films, documentaries" };
    case DeinterlacingMethod::bwdif:
        return { "BWDIF", 3, 3, "Fast processing, ideal for sports and high-motion content.",
            "Sports, news, high-motion content" };
    case DeinterlacingMethod::w3fdif:
        return { "W3FDIF", 1, 5,
            "Best quality available, slower processing. Ideal for archival work.",
            "Archival work, film restoration" };
    case DeinterlacingMethod::linearBlend:
        return { "Linear Blend", 4, 2, "Simple and fast processing with good compatibility.",
            "Quick conversion, previews" };
    case DeinterlacingMethod::bob:
        return { "Bob", 5, 1, "Fastest processing, lower quality. Good for real-time preview.",
            "Real-time playback, streaming" };
    }
    // Reached only for a value outside the enum; it gives empty texts and zero ratings.
    return { "", 0, 0, "", "" };
}
} // namespace

QString fullName(DeinterlacingMethod method)
{
    return rawValue(method);
}

QString displayName(DeinterlacingMethod method)
{
    const MethodFacts f = facts(method);
    // For bwdif this gives "BWDIF - Speed: 3/5 - Quality: 3/5".
    return QStringLiteral("%1 - Speed: %2/5 - Quality: %3/5")
        .arg(QString::fromUtf8(f.shortName))
        .arg(f.speed)
        .arg(f.quality);
}

QString description(DeinterlacingMethod method)
{
    return QString::fromUtf8(facts(method).description);
}

QString recommendedFor(DeinterlacingMethod method)
{
    return QString::fromUtf8(facts(method).recommendedFor);
}

int speedRating(DeinterlacingMethod method)
{
    return facts(method).speed;
}

int qualityRating(DeinterlacingMethod method)
{
    return facts(method).quality;
}

} // namespace ConversionEngine
