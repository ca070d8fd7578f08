#pragma once

#include "platform/media/MediaTime.h"

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace platform::media
{

enum class VideoCodec {
    h264, // libx264, High profile, 8-bit 4:2:0
    hevc, // libx265, 8-bit 4:2:0 (Main) or 10-bit (Main 10), tagged 'hvc1'
    proRes422, // prores_ks, 10-bit 4:2:2
    proRes4444, // prores_ks, 10-bit 4:4:4 with alpha
};

// "H.264", "HEVC", "ProRes 422", "ProRes 4444".
QString displayName(VideoCodec codec);

// The pixel format the encoder takes; frames appended in another format are
// converted, but readers should deliver this one.
AVPixelFormat encoderPixelFormat(VideoCodec codec);

// A display matrix in FFmpeg's layout (3 × 3, 16.16 fixed point, the last
// column 2.30): how a player transforms the stored picture to show it.
using DisplayMatrix = std::array<int32_t, 9>;

// The matrix that shows the picture rotated by `degrees` counterclockwise
// (FFmpeg's convention: a portrait phone video has -90).
DisplayMatrix displayMatrixForRotation(double degrees);

// Colour description written into the stream; unspecified values are left
// to the encoder's defaults.
struct ColorDescription {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
};

// HDR10 static metadata of a picture: the mastering display's colour volume
// and the content's light levels, each present when the source states it.
struct HdrStaticMetadata {
    std::optional<AVMasteringDisplayMetadata> masteringDisplay;
    std::optional<AVContentLightMetadata> contentLight;

    bool empty() const { return !masteringDisplay && !contentLight; }
};

// What a video writer input encodes.
struct VideoOutputSettings {
    VideoCodec codec = VideoCodec::h264;
    int width = 0;
    int height = 0;
    std::optional<int64_t> averageBitRate; // H.264 / HEVC, bits per second
    std::optional<float> quality; // ProRes, 0…1: sets the quantiser (1 is finest)
    // The expected duration of one frame (the stream's nominal rate). Frame
    // times still come from the appended buffers.
    MediaTime frameDuration;
    // Time base of the stream in ticks per second; 0 chooses one that holds
    // `frameDuration` and 1/600 s exactly.
    int32_t timescale = 0;
    ColorDescription color;
    AVRational sampleAspectRatio { 1, 1 }; // the shape of one pixel on screen
    std::optional<DisplayMatrix> displayMatrix; // none: shown as stored
    // HEVC only: Main 10, 10-bit 4:2:0, for HDR pictures that band in 8 bits.
    bool tenBit = false;
    // HEVC only: written into the stream with the 10-bit pictures.
    HdrStaticMetadata hdr;
    // Woven interlaced frames: AV_FIELD_TB (top field first) or AV_FIELD_BT.
    // H.264 and ProRes code the fields; HEVC only flags the track.
    // Anything else: progressive frames, the field order left to the encoder.
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;

    // The pixel format the encoder takes for these settings.
    AVPixelFormat pixelFormat() const;
    bool isInterlaced() const { return fieldOrder == AV_FIELD_TB || fieldOrder == AV_FIELD_BT; }

    int32_t effectiveTimescale() const;
};

} // namespace platform::media
