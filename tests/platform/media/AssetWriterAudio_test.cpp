/*
 * Checks that AssetWriter writes audio that FFmpeg reads back with the expected codec, rate,
 * channel count, depth, duration and samples, across containers and codecs. writeTone and audio
 * build the settings and push a tone through one AudioEncoderInput in kChunk-frame buffers. The
 * parameterized AudioPairs suite runs one test per kAudioCases row. The AssetWriterAudio fixture
 * covers resampling, downmixing, trimming before the session start, audio that starts late,
 * out-of-range samples sent to AAC, and the WAV header. Both fixtures call quietFFmpeg once per
 * suite and write into a per-test TempDir.
 */
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioEncoderInput.h"

#include "WriterTestMedia.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform::media;
using namespace writertest;

namespace
{

// Frames per appended buffer: one second at 48 kHz is eleven full buffers (45056 frames) and a
// last one of 2944.
constexpr int kChunk = 4096;

// Describes the source buffers, which may differ from the output settings; the resampling and
// downmix tests rely on that difference.
struct ToneInput {
    SampleFormat format = SampleFormat::Float32;
    int sampleRate = 48000;
    int channels = 2;
    double seconds = 1.0;
};

// Writes a 1 kHz tone at half scale through a writer with one audio input,
// in buffers of kChunk frames, the session starting at zero.
std::unique_ptr<AssetWriter> writeTone(const QString& path, AssetFileType type,
    const AudioOutputSettings& settings, const ToneInput& tone)
{
    auto writer = AssetWriter::create(path, type);
    AudioEncoderInput* input = writer->addInput(settings);
    // On a refused start the writer is returned as is, so the caller's status assertion reports
    // the failure and its error.
    if (!writer->startWriting())
        return writer;
    writer->startSession(MediaTime::zero());
    // Total frame count, rounded: 0.25 s at 48000 Hz gives 12000 frames, and 0.5 s of six channels
    // gives 24000 frames.
    const auto total = static_cast<int64_t>(std::llround(tone.seconds * tone.sampleRate));
    for (int64_t start = 0; start < total; start += kChunk) {
        // A false here fails the test, but the append below still goes ahead.
        EXPECT_TRUE(input->isReadyForMoreMediaData());
        // Every buffer is kChunk frames except the last, which takes what remains of the total.
        const int frames = static_cast<int>(std::min<int64_t>(kChunk, total - start));
        // The start frame is passed along so each buffer continues the tone from where the
        // previous one stopped; a refused append returns without finishing.
        if (!input->append(sine(tone.format, tone.sampleRate, tone.channels, start, frames)))
            return writer;
    }
    // The input is marked finished before finishWriting; the finish result is not checked here,
    // because callers read status() and error().
    input->markAsFinished();
    writer->finishWriting();
    return writer;
}

// Leaving depth or bit rate empty lets the writer choose; the WavPcmWithoutDepth row expects that
// choice to be 16 bits.
AudioOutputSettings audio(AudioCodec codec, int rate, int channels, std::optional<int> depth = {},
    std::optional<int64_t> bitRate = {})
{
    AudioOutputSettings settings;
    settings.codec = codec;
    settings.sampleRate = rate;
    settings.channels = channels;
    settings.bitDepth = depth;
    settings.bitRate = bitRate;
    return settings;
}

// One container and codec pairing: inputFormat is the source sample format, which may differ from
// the output depth (Int16 in, 24-bit out); codecName is FFmpeg's name for the stream read back.
struct AudioCase {
    const char* name;
    AssetFileType type;
    const char* extension;
    AudioOutputSettings settings;
    SampleFormat inputFormat;
    const char* codecName;
    int bits; // 0 for lossy codecs
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const AudioCase& c, std::ostream* out)
{
    *out << c.name;
}

class AudioPairs : public ::testing::TestWithParam<AudioCase>
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

// The PCM codec read back follows the container: big-endian in AIFF and little-endian in WAV, CAF
// and MOV. The MovAac row gives no bit rate, so the writer picks one.
const AudioCase kAudioCases[] = {
    { "AiffPcm16", AssetFileType::aiff, "aiff", audio(AudioCodec::pcm, 44100, 2, 16),
        SampleFormat::Float32, "pcm_s16be", 16 },
    { "AiffPcm24", AssetFileType::aiff, "aiff", audio(AudioCodec::pcm, 48000, 2, 24),
        SampleFormat::Int16, "pcm_s24be", 24 },
    { "WavPcm16", AssetFileType::wave, "wav", audio(AudioCodec::pcm, 48000, 2, 16),
        SampleFormat::Int16, "pcm_s16le", 16 },
    { "WavPcm24", AssetFileType::wave, "wav", audio(AudioCodec::pcm, 96000, 1, 24),
        SampleFormat::Float32, "pcm_s24le", 24 },
    { "WavPcmWithoutDepth", AssetFileType::wave, "wav", audio(AudioCodec::pcm, 44100, 2),
        SampleFormat::Float32, "pcm_s16le", 16 },
    { "CafPcm16", AssetFileType::coreAudioFormat, "caf", audio(AudioCodec::pcm, 48000, 2, 16),
        SampleFormat::Float32, "pcm_s16le", 16 },
    { "CafPcm24", AssetFileType::coreAudioFormat, "caf", audio(AudioCodec::pcm, 44100, 2, 24),
        SampleFormat::Float32, "pcm_s24le", 24 },
    { "CafAlac16", AssetFileType::coreAudioFormat, "caf", audio(AudioCodec::alac, 48000, 2, 16),
        SampleFormat::Int16, "alac", 16 },
    { "CafAlac24", AssetFileType::coreAudioFormat, "caf", audio(AudioCodec::alac, 96000, 2, 24),
        SampleFormat::Float32, "alac", 24 },
    { "M4aAac", AssetFileType::appleM4A, "m4a", audio(AudioCodec::aac, 44100, 2, {}, 256000),
        SampleFormat::Float32, "aac", 0 },
    { "M4aAacSurround", AssetFileType::appleM4A, "m4a",
        audio(AudioCodec::aac, 48000, 6, {}, 384000), SampleFormat::Float32, "aac", 0 },
    { "M4aAlac16", AssetFileType::appleM4A, "m4a", audio(AudioCodec::alac, 44100, 2, 16),
        SampleFormat::Int16, "alac", 16 },
    { "M4aAlac24", AssetFileType::appleM4A, "m4a", audio(AudioCodec::alac, 48000, 2, 24),
        SampleFormat::Float32, "alac", 24 },
    { "Mp4Aac", AssetFileType::mpeg4, "mp4", audio(AudioCodec::aac, 48000, 2, {}, 128000),
        SampleFormat::Int16, "aac", 0 },
    { "Mp4Alac", AssetFileType::mpeg4, "mp4", audio(AudioCodec::alac, 48000, 2, 16),
        SampleFormat::Float32, "alac", 16 },
    { "MovPcm24", AssetFileType::quickTimeMovie, "mov", audio(AudioCodec::pcm, 48000, 2, 24),
        SampleFormat::Float32, "pcm_s24le", 24 },
    { "MovAac", AssetFileType::quickTimeMovie, "mov", audio(AudioCodec::aac, 48000, 1),
        SampleFormat::Float32, "aac", 0 },
};

TEST_P(AudioPairs, WritesAFileThatDecodesBackToTheTone)
{
    const AudioCase& c = GetParam();
    const QString path = dir.file(QStringLiteral("out.") + QLatin1String(c.extension));
    // The tone is made at the output's own rate and channel count, so no resampling or mixing
    // happens in these cases.
    const ToneInput tone { c.inputFormat, c.settings.sampleRate, c.settings.channels, 1.0 };

    auto writer = writeTone(path, c.type, c.settings, tone);
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed)
        << (writer->error() ? writer->error()->description.toStdString() : "");
    EXPECT_FALSE(writer->error());

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok()) << probed.error.toStdString();
    ASSERT_EQ(probed.streams.size(), 1u);
    const testsupport::ProbedStream& stream = probed.streams[0];
    EXPECT_EQ(stream.codecName, QLatin1String(c.codecName));
    EXPECT_EQ(stream.sampleRate, c.settings.sampleRate);
    EXPECT_EQ(stream.channels, c.settings.channels);
    // Takes the larger of the two depth fields, so a case passes whichever field the stream fills
    // in.
    if (c.bits != 0) {
        EXPECT_EQ(std::max(stream.bitsPerRawSample, stream.bitsPerCodedSample), c.bits);
    } else {
        EXPECT_EQ(stream.profileName, QStringLiteral("LC"));
    }
    // The duration may be off by up to 30 ms from the one second written.
    EXPECT_NEAR(probed.duration, 1.0, 0.03);

    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    ASSERT_EQ(decoded.channels, c.settings.channels);
    // RMS of a sine with amplitude 0.5: 0.5/√2 ≈ 0.3536.
    const double expectedRms = 0.5 / std::sqrt(2.0);
    if (c.bits != 0) {
        // Lossless: every sample comes back.
        ASSERT_EQ(decoded.frames(), c.settings.sampleRate);
        // The reference is mono: every decoded channel is compared with the same values, so each
        // channel must carry the same tone.
        const SampleBuffer reference
            = sine(SampleFormat::Float32, c.settings.sampleRate, 1, 0, c.settings.sampleRate);
        const auto* expected = reinterpret_cast<const float*>(reference.data());
        double worst = 0;
        for (int64_t i = 0; i < decoded.frames(); ++i) {
            for (int ch = 0; ch < decoded.channels; ++ch)
                worst = std::max(worst,
                    std::fabs(double(decoded.samples[i * decoded.channels + ch]) - expected[i]));
        }
        // The bound is two 16-bit steps, which leaves room for rounding float input to 16 bits;
        // 24-bit output has to meet the same bound.
        EXPECT_LT(worst, 2.0 / 32768.0);
    } else {
        // AAC: the whole second, priming removed, at the tone's level.
        EXPECT_NEAR(double(decoded.frames()), c.settings.sampleRate, 1024.0);
        for (int ch = 0; ch < decoded.channels; ++ch) {
            const bool lfe = decoded.channels == 6 && ch == 3; // band-limited far below 1 kHz
            if (!lfe) {
                EXPECT_NEAR(decoded.rms(ch), expectedRms, expectedRms * 0.05) << "channel " << ch;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AssetWriter, AudioPairs, ::testing::ValuesIn(kAudioCases),
    [](const auto& info) { return std::string(info.param.name); });

class AssetWriterAudio : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

// Count of rising zero crossings: the tone's frequency times its length.
int risingZeroCrossings(const testsupport::DecodedAudio& audio)
{
    int crossings = 0;
    for (int64_t i = 1; i < audio.frames(); ++i) {
        if (audio.samples[(i - 1) * audio.channels] < 0 && audio.samples[i * audio.channels] >= 0)
            ++crossings;
    }
    return crossings;
}

// A 44.1 kHz source goes into a 48 kHz output: rate, length (±2 frames), pitch (zero crossings)
// and level must all hold.
TEST_F(AssetWriterAudio, ResamplesToTheOutputRateKeepingPitchAndLength)
{
    const QString path = dir.file(QStringLiteral("resampled.wav"));
    const auto writer = writeTone(path, AssetFileType::wave, audio(AudioCodec::pcm, 48000, 2, 16),
        { SampleFormat::Float32, 44100, 2, 1.0 });
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed);

    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.sampleRate, 48000);
    EXPECT_NEAR(double(decoded.frames()), 48000.0, 2.0);
    EXPECT_NEAR(risingZeroCrossings(decoded), 1000, 1);
    EXPECT_NEAR(decoded.rms(1), 0.5 / std::sqrt(2.0), 0.01);
}

// A six-channel source goes into stereo AAC; only the channel count and the half-second duration
// are checked.
TEST_F(AssetWriterAudio, MixesSurroundInputDownToTheOutputChannels)
{
    const QString path = dir.file(QStringLiteral("down.m4a"));
    const auto writer = writeTone(path, AssetFileType::appleM4A, audio(AudioCodec::aac, 48000, 2),
        { SampleFormat::Float32, 48000, 6, 0.5 });
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed);
    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok());
    EXPECT_EQ(probed.streams.at(0).channels, 2);
    EXPECT_NEAR(probed.duration, 0.5, 0.03);
}

TEST_F(AssetWriterAudio, SamplesBeforeTheSessionStartAreTrimmedAndLaterOnesShifted)
{
    // The session starts half a second into the tone: the output holds the
    // second half only, beginning at time zero.
    const QString path = dir.file(QStringLiteral("trimmed.wav"));
    auto writer = AssetWriter::create(path, AssetFileType::wave);
    AudioEncoderInput* input = writer->addInput(audio(AudioCodec::pcm, 48000, 1, 16));
    ASSERT_TRUE(writer->startWriting());
    // The session starts at 24000/48000, i.e. 0.5 s.
    writer->startSession(MediaTime(24000, 48000));
    // Ten buffers of 5000 frames cover the whole second; the last holds 3000.
    for (int start = 0; start < 48000; start += 5000)
        ASSERT_TRUE(input->append(
            sine(SampleFormat::Float32, 48000, 1, start, std::min(5000, 48000 - start))));
    ASSERT_TRUE(writer->finishWriting());

    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok());
    // Only the 24000 frames after the session start remain.
    ASSERT_EQ(decoded.frames(), 24000);
    // The first eight output samples must match the tone from frame 24000 to within one 16-bit
    // step.
    const SampleBuffer reference = sine(SampleFormat::Float32, 48000, 1, 24000, 8);
    const auto* expected = reinterpret_cast<const float*>(reference.data());
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(decoded.samples[i], expected[i], 1.0 / 32768.0) << i;
}

// A one-second buffer stamped at 0.5 s in a session that starts at zero must end at 1.5 s, keeping
// the gap before it.
TEST_F(AssetWriterAudio, AudioStartingAfterTheSessionKeepsItsPlaceInTime)
{
    const QString path = dir.file(QStringLiteral("late.m4a"));
    auto writer = AssetWriter::create(path, AssetFileType::appleM4A);
    AudioEncoderInput* input = writer->addInput(audio(AudioCodec::alac, 48000, 1, 16));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    SampleBuffer late = sine(SampleFormat::Float32, 48000, 1, 0, 48000);
    late.setPresentationTime(MediaTime(1, 2));
    ASSERT_TRUE(input->append(late));
    ASSERT_TRUE(writer->finishWriting());

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok());
    EXPECT_NEAR(probed.duration, 1.5, 0.01);
}

// The reader sets aside every source sample the AAC encoder cannot take, but
// what reaches the writer's input after it (a channel mix, a resampler's
// overshoot) may still lie beyond; the encoder never gets it, and writes
// silence there. One sample of about 3·10¹¹ made it refuse the frame.
TEST_F(AssetWriterAudio, AnAacEncoderIsGivenNoSampleBeyondItsLimit)
{
    // Both AAC flavours write to the same path, so the file from the previous pass is removed
    // first.
    for (const AudioCodec codec : { AudioCodec::aac, AudioCodec::heAac }) {
        SCOPED_TRACE(codec == AudioCodec::aac ? "AAC" : "HE-AAC");
        const QString path = dir.file(QStringLiteral("beyond.m4a"));
        QFile::remove(path);
        auto writer = AssetWriter::create(path, AssetFileType::appleM4A);
        AudioEncoderInput* input = writer->addInput(audio(codec, 48000, 1));
        ASSERT_TRUE(writer->startWriting());
        writer->startSession(MediaTime::zero());
        SampleBuffer tone = sine(SampleFormat::Float32, 48000, 1, 0, 24000);
        auto* samples = reinterpret_cast<float*>(tone.mutableData());
        // Three out-of-range values (huge positive, huge negative, NaN) sit in the middle of the
        // 24000-frame buffer.
        samples[12000] = 1e12f;
        samples[12001] = -1e20f;
        samples[12002] = std::numeric_limits<float>::quiet_NaN();
        ASSERT_TRUE(input->append(tone));
        ASSERT_TRUE(writer->finishWriting())
            << (writer->error() ? writer->error()->description.toStdString() : "");

        const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        for (const float sample : decoded.samples)
            ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 1.0f) << sample;
        // The level must still be close to the tone's RMS, which allows for a short silent stretch
        // around the bad samples.
        EXPECT_NEAR(decoded.rms(0), 0.5 / std::sqrt(2.0), 0.05);
    }
}

// A quarter second of 16-bit stereo, far below 4 GB, must start with a plain "RIFF" chunk id.
TEST_F(AssetWriterAudio, WavStaysPlainRiffBelowFourGigabytes)
{
    const QString path = dir.file(QStringLiteral("plain.wav"));
    const auto writer = writeTone(path, AssetFileType::wave, audio(AudioCodec::pcm, 48000, 2, 16),
        { SampleFormat::Int16, 48000, 2, 0.25 });
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("RIFF"));
}

} // namespace
