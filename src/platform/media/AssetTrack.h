#pragma once

#include "platform/media/MediaTime.h"
#include "platform/media/MetadataItem.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/codec_par.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::media
{

enum class TrackKind { Audio, Video };

// The field order the container or the stream declares.
enum class FieldOrder {
    Unknown, // nothing declared
    Progressive, // one field per frame
    TopFirst, // interlaced, top field displayed first
    BottomFirst, // interlaced, bottom field displayed first
};

// An affine transform (x', y') = (a·x + c·y + tx, b·x + d·y + ty): how the
// stored picture is turned for display. Identity unless the track says so.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    bool operator==(const AffineTransform&) const = default;
};

// The audio facts of a track's format: rate, channels and sample layout.
struct AudioStreamDescription {
    double sampleRate = 0;
    int channelsPerFrame = 0;
    uint64_t channelLayoutMask = 0; // AV_CH_* bits; 0 when the file names no layout
    int bitsPerChannel = 0; // PCM sample size; 0 for compressed formats
    bool isFloat = false;
    bool isBigEndian = false;
};

// Keys of FormatDescription::extensions.
namespace FormatExtension
{
inline const QString fieldCount = QStringLiteral("FieldCount"); // int: 1 or 2
inline const QString fieldDetail
    = QStringLiteral("FieldDetail"); // int: 1 top first, 2 bottom first
inline const QString colorPrimaries = QStringLiteral("CVImageBufferColorPrimaries");
inline const QString transferFunction = QStringLiteral("CVImageBufferTransferFunction");
inline const QString yCbCrMatrix = QStringLiteral("CVImageBufferYCbCrMatrix");
inline const QString fullRangeVideo = QStringLiteral("FullRangeVideo"); // bool
} // namespace FormatExtension

// What a track's samples look like: the codec's four-character subtype (from
// the codec and the container's own tag), the picture size or the audio
// description, and extensions for field order and colour.
struct FormatDescription {
    uint32_t mediaSubtype = 0; // four-character code, first character in the high byte
    int32_t width = 0; // decoded picture size (video)
    int32_t height = 0;
    std::optional<AudioStreamDescription> audio;
    QVariantMap extensions;

    QString mediaSubtypeText() const; // "avc1", "aac ", "" when unknown
};

// Four-character code from text ("avc1"), first character in the high byte.
constexpr uint32_t fourCharCode(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16
        | uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// One audio or video track of an asset, as probed. Cover pictures are not
// tracks. Times are on the asset's timeline, which starts at 0.
struct AssetTrack {
    int trackID = 0; // the container's own track number
    int streamIndex = 0; // FFmpeg's stream index in the file
    TrackKind kind = TrackKind::Audio;
    bool isEnabled = true;

    AVCodecID codecId = AV_CODEC_ID_NONE;
    QString codecName; // FFmpeg's short name: "h264", "aac", "pcm_s16le"
    int profile = -99; // FFmpeg's profile number, -99 when unknown
    bool hasDecoder = false;
    std::vector<FormatDescription> formatDescriptions; // one per track
    // The stream as the demuxer describes it (a copy made when the asset was
    // probed), and the time base of its packets: what copying its packets
    // into another file needs. Null for a track made by hand.
    std::shared_ptr<const AVCodecParameters> codecParameters;
    AVRational timeBase { 0, 1 };

    MediaTime timeRangeStart;
    MediaTime timeRangeDuration; // invalid when the container does not say
    int64_t estimatedDataRate = 0; // bits per second, 0 when unknown
    QString languageCode;
    std::vector<MetadataItem> metadata;

    // Audio
    int sampleRate = 0;
    int channelCount = 0;
    uint64_t channelLayoutMask = 0;
    int bitDepth = 0; // precision of the source samples (PCM, FLAC, ALAC); 0 for lossy codecs
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;

    // Video
    int width = 0; // decoded picture size, before any rotation
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    double sampleAspectRatio = 1.0;
    float nominalFrameRate = 0; // average frames per second; 0 when unknown
    FieldOrder fieldOrder = FieldOrder::Unknown;
    int rotationDegrees = 0; // clockwise turn for display: 0, 90, 180 or 270
    AffineTransform preferredTransform;
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;

    bool isAudio() const { return kind == TrackKind::Audio; }
    bool isVideo() const { return kind == TrackKind::Video; }
    MediaTime timeRangeEnd() const { return timeRangeStart + timeRangeDuration; }
};

} // namespace platform::media
