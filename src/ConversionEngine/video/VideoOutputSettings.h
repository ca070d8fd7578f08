#pragma once

#include "ConversionEngine/settings/VideoCodec.h"
#include "ConversionEngine/settings/VideoFormat.h"
#include "ConversionEngine/settings/VideoFrameRate.h"
#include "ConversionEngine/settings/VideoResolution.h"
#include "ConversionEngine/video/OutputColour.h"
#include "platform/media/MediaTime.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <QString>

#include <cstdint>
#include <optional>

namespace ConversionEngine
{

// What the first video track of the source tells about its pictures.
struct SourceVideoFormat {
    // The coded size of the track's first format description, when it has one.
    bool hasFormatDescription = false;
    int32_t codedWidth = 0;
    int32_t codedHeight = 0;
    // The track's natural size, used when there is no format description.
    double naturalWidth = 0;
    double naturalHeight = 0;
    // The format description's colour texts, when it names them (reported
    // as the source's), and the colour values the output's tags follow from.
    std::optional<QString> colorPrimaries;
    std::optional<QString> transferFunction;
    std::optional<QString> yCbCrMatrix;
    SourceColour colour;
    // The shape of one stored pixel on screen (width ÷ height); 1 for square pixels.
    double sampleAspectRatio = 1.0;
};

// The encoder settings of a video output, as plain values for the writer.
struct VideoOutputSettings {
    VideoCodec codec = VideoCodec::h264;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    QString encoderName; // "libx264", "libx265", "prores_ks"
    QString codecTag; // "avc1", "hvc1", "apcn", "ap4h"
    QString profile; // "high" (H.264), "standard" / "4444" (ProRes); empty for HEVC
    bool cabac = false; // H.264 entropy coding
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE; // what the encoder is fed
    int width = 0;
    int height = 0;
    std::optional<int64_t> averageBitRate; // H.264 and HEVC, bits per second
    std::optional<float> quality; // ProRes, 0…1: the encoder's quantiser
    // The pixel shape: the source's at its own size, square at a chosen size.
    AVRational sampleAspectRatio { 1, 1 };
    // One frame of the requested rate; invalid keeps the source's own rate.
    platform::media::MediaTime frameDuration;
    // What the pixels are converted to and the colour tags written.
    OutputColour colour;
    // HEVC of a PQ or HLG source: Main 10, since those curves band in 8 bits.
    bool tenBit = false;

    // The printed form used in console lines.
    QString description() const;
};

// Builds the output settings from the source track, the settled CRF (not yet
// clamped), the codec, the requested resolution (none keeps the source size)
// and the requested frame rate, and reports the decisions on the console. A
// source with non-square pixels keeps them at its own size; a chosen size is
// fitted to its display size and has square pixels.
// Throws ConversionError::invalidFileStructure("Invalid video dimensions")
// for a source without a usable size.
VideoOutputSettings createVideoOutputSettings(const SourceVideoFormat& source, int crf,
    VideoCodec codec, std::optional<VideoResolution> resolution, VideoFrameRate frameRate);

// The H.264 / HEVC target bit rate for a CRF (clamped to 5…35): bits per pixel
// falling linearly from 0.70 to 0.04, at a fixed 30 frames per second. Prints
// one console line.
int64_t crfBitrate(int crf, double width, double height);

// The ProRes quality for a CRF (clamped to 0…51): 1 at 0 down to 0 at 51.
float proResQuality(int crf);

// The FFmpeg muxer the writer is created with: ProRes always goes into a
// QuickTime movie ("mov"), whatever the container and the file's extension;
// otherwise the container's own type. Prints the ProRes choice.
QString writerFileType(VideoCodec codec, VideoFormat container);

} // namespace ConversionEngine
