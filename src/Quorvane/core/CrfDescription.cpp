/*
 * Picks one of six fixed band texts by the CRF value, or a generic hint, and prefixes it with "CRF
 * " and the number.
 */
#include "Quorvane/core/CrfDescription.h"

namespace Quorvane
{

QString crfDescription(int crf)
{
    // The fallback for any value below 5 or above 35, e.g. 40 gives "CRF 40: Lower = higher
    // quality, larger files".
    const char* band = ": Lower = higher quality, larger files";
    // The bands are closed and adjacent (5-10, 11-14, 15-17, 18-23, 24-27, 28-35), so each value
    // from 5 to 35 matches exactly one; 23 falls in 18-23.
    if (crf >= 5 && crf <= 10)
        band = ": Almost no compression; human eye can't distinguish below ~10";
    else if (crf >= 11 && crf <= 14)
        band = ": Extremely high quality; file size skyrockets; practically lossless";
    else if (crf >= 15 && crf <= 17)
        band = ": Very high quality; large file; near visually lossless";
    else if (crf >= 18 && crf <= 23)
        band = ": Visually transparent; indistinguishable from source to most viewers";
    else if (crf >= 24 && crf <= 27)
        band = ": Good quality; balanced file size";
    else if (crf >= 28 && crf <= 35)
        band = ": Lower quality; streaming-friendly; smaller files";
    return QStringLiteral("CRF ") + QString::number(crf) + QString::fromUtf8(band);
}

} // namespace Quorvane
