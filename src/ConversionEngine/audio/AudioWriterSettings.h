#pragma once

#include "ConversionEngine/settings/AudioSettings.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/AudioOutputSettings.h"

namespace ConversionEngine
{

// The writer input settings of an audio output, from the user's choices and
// the facts of the source track.
//
// - Sample rate: the chosen rate when the source runs at exactly 44.1, 48 or
//   96 kHz; any other source rate is kept (22.05 kHz stays 22.05 kHz).
// - Channels: the source's, in the source's layout. An encoder with layouts
//   of its own (ALAC) takes them in its layout for that many channels,
//   in the source's order: nothing is mixed.
// - PCM: 16 or 24 bit as chosen, 16 when nothing was chosen; the container
//   decides the byte order.
// - ALAC: the source's depth: 16 (or less) becomes 16, deeper or float
//   sources become 24; sources without a depth of their own (lossy codecs:
//   AC-3, AAC, MP3), which decode to floats, become 24 as float PCM does.
// - AAC: the chosen bit rate, 256 kb/s when none was chosen.
// - HE-AAC and HE-AAC v2: the chosen bit rate, the encoder's own when none
//   was chosen.
struct AudioWriterSettings {
    static constexpr int defaultPcmBitDepth = 16;
    static constexpr int64_t defaultAacBitRate = 256000;

    static platform::media::AudioOutputSettings make(const AudioSettings& settings,
        const platform::media::AudioStreamDescription& source, int sourceBitDepth);

    static int outputSampleRate(SampleRate chosen, double sourceRate);
    static int alacBitDepth(int sourceBitDepth);
};

} // namespace ConversionEngine
