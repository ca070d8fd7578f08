#pragma once

#include "platform/media/SampleBuffer.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

namespace platform::media
{

// What an audio output hands out: interleaved PCM in this layout.
struct AudioReadSettings {
    SampleFormat sampleFormat = SampleFormat::Float32;
    int sampleRate = 0; // 0 keeps the track's rate
    int channelCount = 0; // 0 keeps the track's channel count
    uint64_t channelLayoutMask = 0; // AV_CH_* bits; 0 is the usual layout for the channel count
};

// The order of an interlaced picture's fields, for deinterlacing.
enum class FieldParity {
    automatic, // as each frame says
    topFirst,
    bottomFirst,
};

// What a video output hands out: frames of this pixel format, size and
// colour matrix. The matrix and range stay tagged on every frame, so that a
// writer converting back uses the same matrix.
struct VideoReadSettings {
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE; // NONE keeps the decoded format
    int width = 0; // 0 keeps the decoded size
    int height = 0;
    // YADIF on the decoded frames, before scaling: one progressive frame per frame.
    bool deinterlace = false;
    // Only frames that are interlaced (flagged by the decoder, or all of them
    // when the track declares its fields); progressive frames pass untouched.
    bool deinterlaceOnlyInterlaced = false;
    FieldParity fieldParity = FieldParity::automatic;
    // The matrix of frames that name none; UNSPECIFIED takes BT.709.
    AVColorSpace sourceMatrix = AVCOL_SPC_UNSPECIFIED;
    // The matrix frames are converted to; UNSPECIFIED keeps the source's.
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
};

} // namespace platform::media
