#pragma once

// The outputs of the audio converter read back with plain FFmpeg (the
// MediaProbe test helper). Kept apart from MediaFixtures.h, whose names
// clash with MediaProbe.h in one translation unit.

#include <QString>

#include <cstdint>
#include <vector>

namespace audiotest
{

// The first audio stream of a file as a user's tools describe it.
struct AudioStreamFacts {
    QString error; // empty when the file was read and has an audio stream
    QString codecName; // "pcm_s24be", "alac", "aac", ...
    int sampleRate = 0;
    int channels = 0;
    QString channelLayout; // "stereo", "5.1(side)", "7.1(wide)", ...
    int bitsPerCodedSample = 0;
    int bitsPerRawSample = 0;
    QString profileName; // "LC", "HE-AAC", "HE-AACv2"; empty when none

    bool ok() const { return error.isEmpty(); }
};

AudioStreamFacts probeAudio(const QString& path);

// The first audio stream decoded to interleaved float at its own rate.
struct DecodedSound {
    QString error;
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    bool ok() const { return error.isEmpty(); }
    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0; }
    double rms(int channel) const;
    // The RMS of `channel` over the first `seconds` (all of it when shorter).
    double rmsOfFirst(double seconds, int channel = 0) const;
    // Largest magnitude over all channels.
    double peak() const;
};

DecodedSound decodeSound(const QString& path);
// The first audio stream as a player that honours a QuickTime or MP4 file's
// edit list to the sample presents it: every sample its packets decode to,
// cut to those its edits show. Without an edit list, every decoded sample.
DecodedSound decodePresentedSound(const QString& path);

// Bits per second of the first audio stream as written: its packets' bytes
// over its decoded length (0 when it has none).
double audioBitRate(const QString& path);

// The highest bit rate the decoder configuration of an MPEG-4 audio stream
// (its 'esds' box) declares: the rate its encoder was set to. 0 when there is
// no such box.
int64_t declaredMaxBitRate(const QString& path);

} // namespace audiotest
