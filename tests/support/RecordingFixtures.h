#pragma once

#include "support/MediaFixtures.h"

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixfmt.h>
}

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Recordings as people have them, made with FFmpeg alone (like
// MediaFixtures.h): pictures and sound drawn by the test, sound with
// dropouts, pixel shapes other than square, colour tags, interlaced frames,
// and files joined end to end.
namespace testsupport
{

enum class RecordingSound {
    None,
    Aac,
    Pcm16, // little-endian in MOV
    Pcm24,
};

struct RecordingOptions {
    VideoContainer container = VideoContainer::Mp4;
    int width = 160;
    int height = 120;
    int frameRate = 25;
    double durationSeconds = 1.0;
    AVRational sampleAspect { 0, 1 }; // {0, 1}: not declared
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    bool interlacedTopFirst = false; // coded interlaced, top field first
    // Where the recording starts on the file's timeline (MpegTs adds its own
    // mux delay), and how much later than the sound the picture starts.
    double startSeconds = 0.0;
    double pictureDelaySeconds = 0.0;
    // Draws frame `index` into an 8-bit 4:2:0 picture; none: mid grey.
    std::function<void(AVFrame* frame, int index)> draw;

    RecordingSound sound = RecordingSound::None;
    int sampleRate = 48000;
    int channels = 2;
    uint64_t channelLayoutMask = 0; // AV_CH_* bits; 0: FFmpeg's usual layout for `channels`
    int onlyChannel = -1; // from 0: the signal in this channel alone, the others silent
    // The sound at a time in seconds from the picture's start (negative
    // before it), the same in every channel; none: silence. The sound lasts
    // from its own start to the picture's end.
    std::function<double(double seconds)> signal;
    // Sound packets that start inside one of these ranges (seconds) are left
    // out of the file, as a dropout leaves them out.
    std::vector<std::pair<double, double>> soundDropouts;
    // Breaks in the sound's clock: packets from `first` seconds on are
    // stamped `second` seconds later (a broken recorder, a bad remux).
    std::vector<std::pair<double, double>> soundJumps;
};

QString makeRecording(const QString& path, const RecordingOptions& options);

// PAL DV as camcorders record it: dvvideo, 720 × 576 at 25 frames a second,
// interlaced bottom field first, which the decoder flags in every frame
// while the container (`muxer`: "dv", "avi" or "mov") declares no field
// order. Takes `durationSeconds` and `draw` of the options; no sound.
QString makeDvRecording(const QString& path, const char* muxer, const RecordingOptions& options);

// Writes the bytes of `first` followed by those of `second` to `path`, as
// joined transport-stream recordings are.
QString joinFiles(const QString& path, const QString& first, const QString& second);

// Fills an 8-bit 4:2:0 picture with one colour.
void fillPicture(AVFrame* frame, int y, int u, int v);

// The first video stream's shape and the planes of one decoded picture.
struct DecodedPicture {
    QString error;
    int width = 0;
    int height = 0;
    AVRational sampleAspect { 0, 1 };
    QString pixelFormat;
    std::vector<std::vector<uint8_t>> planes; // 8-bit planes (10-bit ones scaled down)
    std::vector<int> planeWidths;
    std::vector<int> planeHeights;
    // What a player reads to deinterlace: the track's field order, and the
    // decoded frame's own flags.
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
    bool interlacedFrame = false;
    bool topFieldFirst = false;
    // HDR10 side data of the decoded frame.
    std::optional<AVMasteringDisplayMetadata> masteringDisplay;
    std::optional<AVContentLightMetadata> contentLight;

    bool ok() const { return error.isEmpty(); }
    int at(int plane, int x, int y) const
    {
        return planes[size_t(plane)][size_t(y) * size_t(planeWidths[size_t(plane)]) + size_t(x)];
    }
};

// Decodes the picture `index` (in decode output order) of the first video stream.
DecodedPicture decodePicture(const QString& path, int index);

// The raw packets of the first audio stream: codec name and payloads.
struct AudioPackets {
    QString codecName;
    std::vector<QByteArray> payloads;
};
AudioPackets audioPackets(const QString& path);

} // namespace testsupport
