#include "platform/media/AudioEncoderInput.h"

#include "platform/foundation/Console.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioSampleConverter.h"
#include "platform/media/EncoderChannelLayout.h"
#include "platform/media/MuxerTrial.h"
#include "platform/media/PresentedSound.h"
#include "platform/media/SampleMagnitude.h"
#include "platform/media/TimestampContinuity.h"
#include "platform/media/WriterErrors.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::media
{

namespace
{

// Buffers within this much of where the previous one ended follow on
// directly: timestamp rounding is not a gap.
constexpr double placementSlackSeconds = 0.005;

// A sound this long outlasts any encoder's priming and any container's
// rounding: a file presents some of it for certain.
constexpr double surelyPresentedSeconds = 0.1;

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 1) + QStringLiteral(" s");
}

} // namespace

AudioEncoderInput::AudioEncoderInput(AssetWriter& writer, const AudioOutputSettings& settings)
    : AssetWriterInput(writer, MediaType::audio)
    , settings_(settings)
{
}

AudioEncoderInput::~AudioEncoderInput() = default;

void AudioEncoderInput::open(AssetFileType fileType, bool globalHeader)
{
    encoder_ = createAudioEncoder(settings_, fileType, globalHeader);
    largestSample_ = largestEncodableSample(settings_.codec);
    // Samples are brought to the layout asked for; an encoder with a layout
    // of its own for that many channels takes them in that order.
    converter_ = std::make_unique<AudioSampleConverter>(
        encoder_->sampleRate(), requestedChannelLayout(settings_));
    sink_ = [this](PacketPtr packet) { writeEncoded(std::move(packet)); };
    holdsBack_ = writer().pictureInput() != nullptr;
}

void AudioEncoderInput::describeStream(AVStream* stream) const
{
    encoder_->copyParameters(stream->codecpar);
    stream->time_base = AVRational { 1, encoder_->sampleRate() };
}

bool AudioEncoderInput::encode(const SampleBuffer& buffer, MediaTime sessionStart)
{
    const AudioBufferFormat& format = buffer.audioFormat();
    int frames = buffer.frameCount();
    const uint8_t* data = buffer.data();
    if (frames <= 0 || !data)
        return frames == 0;

    const bool timed = buffer.presentationTime().isValid();
    const double seconds = timed ? (buffer.presentationTime() - sessionStart).seconds() : 0.0;
    if (!started_) {
        if (seconds < 0) {
            // Samples before the session start are not part of the output.
            const auto skip = static_cast<int64_t>(std::llround(-seconds * format.sampleRate));
            if (skip >= frames)
                return true;
            data += skip * format.bytesPerFrame();
            frames -= static_cast<int>(skip);
            placedUntil_ = 0;
        } else {
            startOffset_ = std::llround(seconds * encoder_->sampleRate());
            placedUntil_ = static_cast<double>(startOffset_) / encoder_->sampleRate();
        }
        started_ = true;
    } else if (timed) {
        const double gap = seconds - skippedSeconds_ - placedUntil_;
        if (gap > placementSlackSeconds) {
            const double silence = silenceForGap(gap, sessionStart);
            if (silence > 0)
                encodeSilence(format, std::llround(silence * format.sampleRate));
            skippedSeconds_ += gap - silence;
        } else if (gap < -placementSlackSeconds) {
            // What the output already holds is not written twice.
            const auto skip = static_cast<int64_t>(std::llround(-gap * format.sampleRate));
            if (skip >= frames)
                return true;
            data += skip * format.bytesPerFrame();
            frames -= static_cast<int>(skip);
        }
    }

    const std::span<const float> samples = converter_->convert(format, data, frames);
    encodeSamples(samples.data(), samples.size());
    placedUntil_ += static_cast<double>(frames) / format.sampleRate;
    return true;
}

double AudioEncoderInput::silenceForGap(double gap, MediaTime sessionStart) const
{
    const AssetWriterInput* picture = writer().pictureInput();
    if (!picture) {
        // A dropout is heard as silence of its length; a longer jump is the
        // source's clock breaking, and an hour of silence would help nobody.
        if (gap <= timestampJumpLimitSeconds)
            return gap;
        foundation::Console::line(QStringLiteral("⚠️ Sound timestamps jump forward by ")
            + secondsText(gap) + QStringLiteral(" after ") + secondsText(placedUntil_)
            + QStringLiteral(": the sound carries on without a gap"));
        return 0;
    }
    // Beside a picture the silence keeps the sound in step with it. Sounds
    // are fed in time order with the picture, so a picture still being
    // written goes on past the hole; one that has ended marks where the
    // silence stops.
    if (!picture->isFinished() || !picture->appendedUntil().isValid())
        return gap;
    const double pictureEnd = (picture->appendedUntil() - sessionStart).seconds();
    if (placedUntil_ + gap <= pictureEnd + placementSlackSeconds)
        return gap;
    const double silence = std::max(0.0, pictureEnd - placedUntil_);
    foundation::Console::line(QStringLiteral("⚠️ Sound resumes ") + secondsText(gap - silence)
        + QStringLiteral(" after the picture's end at ") + secondsText(pictureEnd)
        + QStringLiteral(": the sound carries on without a gap"));
    return silence;
}

void AudioEncoderInput::encodeSilence(const AudioBufferFormat& format, int64_t frames)
{
    constexpr int64_t chunk = 4096;
    const std::vector<uint8_t> zeros(
        size_t(std::min(frames, chunk)) * size_t(format.bytesPerFrame()));
    for (int64_t left = frames; left > 0; left -= chunk) {
        const auto count = static_cast<int>(std::min(left, chunk));
        const std::span<const float> samples = converter_->convert(format, zeros.data(), count);
        encodeSamples(samples.data(), samples.size());
    }
    placedUntil_ += static_cast<double>(frames) / format.sampleRate;
}

void AudioEncoderInput::drain()
{
    const std::span<const float> rest = converter_->flush();
    encodeSamples(rest.data(), rest.size());
    encoder_->finish(sink_);
    if (holdsBack_)
        settleHeldBackSound();
}

void AudioEncoderInput::encodeSamples(const float* samples, size_t sampleCount)
{
    const auto frames = static_cast<int>(sampleCount / static_cast<size_t>(encoder_->channels()));
    if (frames > 0) {
        // Counted first: the packets this gives up see the frames in them.
        encodedFrames_ += frames;
        encoder_->encode(encodable(samples, sampleCount), frames, sink_);
    }
}

const float* AudioEncoderInput::encodable(const float* samples, size_t sampleCount)
{
    // The reader has set aside every source sample beyond the limit (and the
    // conversion has said so), but the channel mix and the resampler, here
    // or in the reader, can carry samples just within it beyond it: a mix
    // adds channels up, a resampler overshoots. The encoder never gets one;
    // such a sample, no sound either, is written as silence.
    if (!largestSample_ || !anySampleBeyond(samples, sampleCount, *largestSample_))
        return samples;
    encodableCopy_.assign(samples, samples + sampleCount);
    zeroSamplesBeyond(encodableCopy_.data(), sampleCount, *largestSample_);
    return encodableCopy_.data();
}

void AudioEncoderInput::writeEncoded(PacketPtr packet)
{
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += startOffset_;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += startOffset_;
    const AVRational timeBase { 1, encoder_->sampleRate() };
    if (!holdsBack_) {
        writePacket(packet.get(), timeBase);
        return;
    }
    heldBack_.push_back(std::move(packet));
    if (double(encodedFrames_) < surelyPresentedSeconds * encoder_->sampleRate())
        return;
    holdsBack_ = false;
    writeHeldBack();
}

void AudioEncoderInput::writeHeldBack()
{
    const AVRational timeBase { 1, encoder_->sampleRate() };
    for (const PacketPtr& held : heldBack_)
        writePacket(held.get(), timeBase);
    heldBack_.clear();
}

void AudioEncoderInput::settleHeldBackSound()
{
    holdsBack_ = false;
    // The muxer lays the few packets into a file of their own, in memory:
    // the track it makes of them there is the track it would write here,
    // timing and edit list alike.
    CodecParametersPtr parameters(avcodec_parameters_alloc());
    if (!parameters)
        WriterErrors::check(AVERROR(ENOMEM), "Describing the audio stream", QString());
    encoder_->copyParameters(parameters.get());
    const AVRational timeBase { 1, encoder_->sampleRate() };
    if (!heldBack_.empty()
        && presentsSound(muxedAlone(writer().fileType(), *parameters, timeBase, heldBack_), 0)) {
        writeHeldBack();
    } else if (soundSeconds() > 0) {
        soundLeftOut_ = true;
        foundation::Console::line(QStringLiteral("⚠️ ") + tooShortToKeep()
            + QStringLiteral(": the video is written without a sound track"));
    }
    heldBack_.clear();
}

double AudioEncoderInput::soundSeconds() const
{
    if (!started_)
        return 0;
    return placedUntil_ - double(startOffset_) / encoder_->sampleRate();
}

QString AudioEncoderInput::tooShortToKeep() const
{
    const QString sound = QStringLiteral("Sound of ")
        + QString::number(soundSeconds() * 1000.0, 'f', 1) + QStringLiteral(" ms");
    // HE-AAC loses more of a short sound than AAC: its rates start at
    // 16 kHz, so an 8 kHz sound goes through the resampler, which keeps
    // nothing of a few samples.
    if (settings_.codec == AudioCodec::heAac || settings_.codec == AudioCodec::heAacV2)
        return sound + QStringLiteral(" is too short for ") + displayName(settings_.codec)
            + QStringLiteral(" (AAC keeps sounds from 1 ms)");
    return sound + QStringLiteral(" is too short to keep");
}

} // namespace platform::media
