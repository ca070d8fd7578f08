/*
 * Builds the caption under a CRF slider by joining "CRF ", the number and a fixed phrase that band
 * picks from inclusive ranges of the value.
 */
#include "Quorvane/mainwindow/CrfDescription.h"

namespace Quorvane
{

namespace
{
// The ranges 5-10, 11-14, 15-17, 18-23, 24-27 and 28-35 meet without gaps; 4, 36 or a negative
// value falls through to the general hint.
const char* band(qint64 crf)
{
    if (crf >= 5 && crf <= 10)
        return ": Almost no compression; human eye can't distinguish below ~10";
    if (crf >= 11 && crf <= 14)
        return ": Extremely high quality; file size skyrockets; practically lossless";
    if (crf >= 15 && crf <= 17)
        return ": Very high quality; large file; near visually lossless";
    if (crf >= 18 && crf <= 23)
        return ": Visually transparent; indistinguishable from source to most viewers";
    if (crf >= 24 && crf <= 27)
        return ": Good quality; balanced file size";
    if (crf >= 28 && crf <= 35)
        return ": Lower quality; streaming-friendly; smaller files";
    return ": Lower = higher quality, larger files";
}
} // namespace

QString crfDescription(qint64 crf)
{
    // The phrases are plain char literals, so they are read as UTF-8; for example 30 gives "CRF
    // 30: Lower quality; streaming-friendly; smaller files".
    return QStringLiteral("CRF ") + QString::number(crf) + QString::fromUtf8(band(crf));
}

} // namespace Quorvane
