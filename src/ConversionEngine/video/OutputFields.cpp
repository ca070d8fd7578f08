/*
 * Decides what becomes of an interlaced source's fields. sourceFieldOrder takes the order the
 * track declares, and only when that is Unknown does it read the flags on the decoded pictures.
 * planOutputFields then either keeps the fields woven and flagged, or asks for deinterlacing
 * first. It does the latter when the frame rate changes or when H.264 cannot code fields at the
 * output size. Every branch it takes for interlaced input prints a console line.
 */
#include "ConversionEngine/video/OutputFields.h"

#include "platform/foundation/Console.h"
#include "platform/media/DecodedFieldOrder.h"

#include <cmath>

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::media::FieldOrder;

namespace
{

QString orderText(bool topFirst)
{
    return topFirst ? QStringLiteral("top field first") : QStringLiteral("bottom field first");
}

} // namespace

FieldOrder sourceFieldOrder(const platform::media::AssetTrack& track, const QString& path)
{
    if (track.fieldOrder != FieldOrder::Unknown)
        return track.fieldOrder;
    // The probe's result is returned as it stands, even when it is neither order; the console line
    // is printed only for an interlaced result.
    const FieldOrder decoded = platform::media::decodedFieldOrder(path, track.streamIndex);
    if (decoded == FieldOrder::TopFirst || decoded == FieldOrder::BottomFirst)
        Console::line(QStringLiteral("🔍 The container does not declare the field order; the "
                                     "decoded pictures are interlaced, ")
            + orderText(decoded == FieldOrder::TopFirst));
    return decoded;
}

namespace
{

// H.264 level 4.1, the highest that allows field coding: 8192 macroblocks a
// frame, 245760 a second.
constexpr int64_t kFieldLevelFrameSize = 8192;
constexpr double kFieldLevelMacroblockRate = 245760;

bool h264CanCodeFields(int width, int height, float frameRate)
{
    // Field pictures count their macroblocks in pairs of rows.
    const int64_t macroblocks = int64_t((width + 15) / 16) * (2 * ((height + 31) / 32));
    return macroblocks <= kFieldLevelFrameSize
        && (frameRate <= 0 || macroblocks * double(frameRate) <= kFieldLevelMacroblockRate);
}

} // namespace

OutputFields planOutputFields(const platform::media::AssetTrack& track, FieldOrder sourceFields,
    VideoCodec codec, VideoFrameRate requestedRate, int width, int height)
{
    OutputFields fields;
    // Progressive or unknown input returns the defaults: no field order and no deinterlacing.
    if (sourceFields != FieldOrder::TopFirst && sourceFields != FieldOrder::BottomFirst)
        return fields;
    const bool topFirst = sourceFields == FieldOrder::TopFirst;

    // A requested rate within 0.001 of the track's nominal rate counts as no change. An unknown
    // nominal rate makes any listed rate count as a change.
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

    if (codec == VideoCodec::h264 && !h264CanCodeFields(width, height, track.nominalFrameRate)) {
        fields.deinterlaceFirst = true;
        Console::line(
            QStringLiteral("🎞️ Deinterlacing with YADIF: H.264 at %1×%2 needs a level "
                           "above 4.1, which codes no interlaced fields")
                .arg(width)
                .arg(height));
        return fields;
    }

    // HEVC still gets the flag even though its frames are not coded as fields.
    fields.order = topFirst ? AV_FIELD_TB : AV_FIELD_BT;
    const QString order = orderText(topFirst);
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
