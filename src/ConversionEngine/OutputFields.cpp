/*
 * Decides how an interlaced source's fields reach the output: a progressive or unknown order keeps
 * the defaults, a frame-rate change asks for deinterlacing first, and otherwise the source's order
 * is copied to the output and announced.
 */
#include "ConversionEngine/OutputFields.h"

#include "platform/foundation/Console.h"

#include <cmath>

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::media::FieldOrder;

OutputFields planOutputFields(
    const platform::media::AssetTrack& track, VideoCodec codec, VideoFrameRate requestedRate)
{
    OutputFields fields;
    if (track.fieldOrder != FieldOrder::TopFirst && track.fieldOrder != FieldOrder::BottomFirst)
        return fields;
    const bool topFirst = track.fieldOrder == FieldOrder::TopFirst;

    // A request whose numeric value is within 0.001 of the track's nominal rate is no change and
    // keeps the fields; a nominal rate of 0 or less makes every explicit request a change.
    const bool rateChanges = requestedRate != VideoFrameRate::source
        && !(track.nominalFrameRate > 0
            && std::abs(numericValue(requestedRate) - double(track.nominalFrameRate)) < 0.001);
    if (rateChanges) {
        fields.deinterlaceFirst = true;
        Console::line(QStringLiteral(
            "🎞️ Deinterlacing with YADIF before the frame rate change: repeated or dropped "
            "interlaced frames would break the field order"));
        return fields;
    }

    fields.order = topFirst ? AV_FIELD_TB : AV_FIELD_BT;
    const QString order
        = topFirst ? QStringLiteral("top field first") : QStringLiteral("bottom field first");
    // HEVC still gets fields.order set above; only the console line differs.
    if (codec == VideoCodec::hevc)
        Console::line(
            QStringLiteral("⚠️ HEVC cannot code interlaced fields here: the interlaced "
                           "frames are written as they are and the track is flagged ")
            + order);
    else
        Console::line(QStringLiteral("🎞️ Keeping the interlaced fields: ") + order);
    return fields;
}

} // namespace ConversionEngine
