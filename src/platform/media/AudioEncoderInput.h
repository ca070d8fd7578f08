#pragma once

#include "platform/media/AssetWriterInput.h"
#include "platform/media/AudioEncoder.h"
#include "platform/media/AudioOutputSettings.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform::media
{

class AudioSampleConverter;

// The audio input of an AssetWriter. Appended buffers hold interleaved PCM
// (int16 or float32) at any rate and channel layout; they are resampled to
// the output settings and encoded by an AudioEncoder. Buffers with the
// output's channel count keep their channels in order; others are mixed to
// the output's layout. Each buffer is placed
// at its own time: a gap after the previous buffer becomes silence, an
// overlap is trimmed, so the sound keeps to the source's timeline. Silence
// is written only where it keeps time with something: beside a picture, up
// to the picture's end; in a file of sound alone, for gaps up to
// timestampJumpLimitSeconds. Past that the sound carries on directly.
// Samples beyond what the encoder takes are written as silence (the reader
// has set aside every source sample beyond it already).
class AudioEncoderInput final : public AssetWriterInput
{
public:
    ~AudioEncoderInput() override;

    const AudioOutputSettings& outputSettings() const { return settings_; }
    // Frames of sound (at the output rate) handed to the encoder so far,
    // without the encoder's own priming and padding.
    int64_t encodedFrames() const { return encodedFrames_; }
    // Seconds of sound taken, the silence placed in gaps included; a few
    // samples may still be in the resampler, or never leave it.
    double soundSeconds() const;
    // Whether the sound was left out of the file: beside a picture, a sound
    // that the file would present none of is not written (see drain).
    bool soundLeftOut() const { return soundLeftOut_; }
    // "Sound of 0.5 ms is too short to keep" ("too short for HE-AAC (AAC
    // keeps sounds from 1 ms)" for HE-AAC): what is said of a sound that a
    // file would present none of.
    QString tooShortToKeep() const;

private:
    friend class AssetWriter;
    AudioEncoderInput(AssetWriter& writer, const AudioOutputSettings& settings);

    void open(AssetFileType fileType, bool globalHeader) override;
    void describeStream(AVStream* stream) const override;
    bool encode(const SampleBuffer& buffer, MediaTime sessionStart) override;
    void drain() override;

    void encodeSamples(const float* samples, size_t sampleCount);
    // `samples`, or a copy with every sample within what the encoder takes.
    const float* encodable(const float* samples, size_t sampleCount);
    // How much of a gap of `gap` seconds after the written sound becomes silence.
    double silenceForGap(double gap, MediaTime sessionStart) const;
    void encodeSilence(const AudioBufferFormat& format, int64_t frames);
    void writeEncoded(PacketPtr packet);
    // Writes the packets held back, or leaves the sound out when a file
    // would present none of them.
    void settleHeldBackSound();
    void writeHeldBack();

    AudioOutputSettings settings_;
    std::unique_ptr<AudioEncoder> encoder_;
    std::unique_ptr<AudioSampleConverter> converter_;
    std::optional<float> largestSample_; // what the encoder takes; nothing: every sample
    std::vector<float> encodableCopy_;
    PacketSink sink_;
    bool started_ = false;
    int64_t startOffset_ = 0; // output samples between the session start and the first sample
    double placedUntil_ = 0; // seconds after the session start where the written sound ends
    double skippedSeconds_ = 0; // source time left out of the output at clock jumps
    int64_t encodedFrames_ = 0;
    // Beside a picture, the packets of a sound too short yet to be sure the
    // file presents any of it wait here: until it is long enough, or until
    // its end settles whether it is written at all. A picture is never lost
    // for a sound too short to keep.
    bool holdsBack_ = false;
    std::vector<PacketPtr> heldBack_;
    bool soundLeftOut_ = false;
};

} // namespace platform::media
