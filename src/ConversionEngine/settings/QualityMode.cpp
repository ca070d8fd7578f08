/*
 * Builds the label of a rate-control mode from the fields its kind uses.
 */
#include "ConversionEngine/settings/QualityMode.h"

namespace ConversionEngine
{

QString QualityMode::displayName() const
{
    switch (kind_) {
    case Kind::constant:
        return QStringLiteral("CRF %1").arg(crf_);
    case Kind::averageBitrate:
        return QStringLiteral("%1 kbps").arg(bitrate_);
    case Kind::variableBitrate:
        // Each arg call fills the lowest-numbered placeholder left, so min goes into %1 and max
        // into %2.
        return QStringLiteral("VBR %1-%2 kbps").arg(min_).arg(max_);
    case Kind::twoPassVBR:
        return QStringLiteral("2-Pass VBR %1 kbps (%2-%3)").arg(target_).arg(min_).arg(max_);
    }
    return {};
}

} // namespace ConversionEngine
