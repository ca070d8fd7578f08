// Float sound may hold finite samples far beyond full scale, which no sound
// is: a stray 10²⁰, a spike of 2·10⁴. One of them ruled a whole file's
// measured level (a peak target put the tone 90 dB down), and the AAC
// encoder (AAC-LC, and the core of HE-AAC) cannot take them: one such sample
// made it refuse the frame, loud noise made it loop for ever. Whatever the
// output, they are written as silence before the level is measured, with
// one console line.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"
#include "LevelTestSignals.h"
#include "VideoConverterTestSupport.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "platform/foundation/Console.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using namespace ConversionEngine;
using platform::foundation::Console;

const QString kWarning = QStringLiteral("⚠️ The source holds samples too large for the encoder "
                                        "(over 80 dB above full scale) - they are written as "
                                        "silence");

// Every sample of a decoded sound is a number, no louder than full scale,
// and the tone (-12 dBFS) is there in every channel.
void expectToneKept(const audiotest::DecodedSound& decoded, double seconds)
{
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_NEAR(decoded.seconds(), seconds, 0.05);
    for (float sample : decoded.samples)
        ASSERT_TRUE(std::isfinite(sample));
    EXPECT_LE(decoded.peak(), 1.0);
    for (int channel = 0; channel < decoded.channels; ++channel)
        EXPECT_GT(decoded.rms(channel), 0.1) << "channel " << channel;
}

struct Conversion {
    QString output;
    std::exception_ptr failure;
    qsizetype warnings = 0; // console lines of samples too large
};

// 48 kHz float `samples` with `channels` channels converted to `outputName`.
Conversion convertFloatSound(testsupport::TempDir& dir, const std::vector<float>& samples,
    int channels, const QString& outputName, AudioFormat format, const AudioSettings& settings)
{
    const QString input
        = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), 48000, channels, samples);
    Conversion conversion;
    conversion.output = dir.file(outputName);
    Console::Capture console;
    AudioConverter converter;
    conversion.failure = audiotest::convert(converter, input, conversion.output, format, settings);
    conversion.warnings = console.lines().count(kWarning);
    return conversion;
}

TEST(SamplesTooLargeToEncode, EveryOutputWritesThemAsSilenceWithOneLine)
{
    struct Case {
        const char* name;
        double spike; // one sample of this value in both channels, half-way
        AudioCodec codec;
        AudioFormat format;
        bool warned;
        double peakAtLeast; // of the decoded sound
    };
    const Case cases[] = {
        { "1e20 AAC", 1e20, AudioCodec::aac, AudioFormat::m4a, true, 0 },
        { "-1e20 AAC", -1e20, AudioCodec::aac, AudioFormat::m4a, true, 0 },
        // The encoder refused frames from about 3·10¹¹ on.
        { "1e12 AAC", 1e12, AudioCodec::aac, AudioFormat::m4a, true, 0 },
        { "1e20 HE-AAC", 1e20, AudioCodec::heAac, AudioFormat::m4a, true, 0 },
        { "-1e20 HE-AAC", -1e20, AudioCodec::heAac, AudioFormat::m4a, true, 0 },
        { "1e20 HE-AAC v2", 1e20, AudioCodec::heAacV2, AudioFormat::m4a, true, 0 },
        { "-1e20 HE-AAC v2", -1e20, AudioCodec::heAacV2, AudioFormat::m4a, true, 0 },
        // Formats that would clip them to full scale set them aside alike.
        { "1e20 WAV", 1e20, AudioCodec::pcm, AudioFormat::wav, true, 0 },
        { "2e4 WAV", 2e4, AudioCodec::pcm, AudioFormat::wav, true, 0 },
        { "-1e20 ALAC", -1e20, AudioCodec::alac, AudioFormat::m4a, true, 0 },
        // Within the limit: it is coded (the encoder scales a block that
        // would clip down to just under full scale), and PCM clips it.
        { "1e3 AAC", 1e3, AudioCodec::aac, AudioFormat::m4a, false, 0.5 },
        { "1e3 WAV", 1e3, AudioCodec::pcm, AudioFormat::wav, false, 0.99 },
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> samples = LevelTestSignals::sine(48000, 2, 0.5, -12);
        samples[samples.size() / 2] = static_cast<float>(c.spike);
        samples[samples.size() / 2 + 1] = static_cast<float>(c.spike);
        const Conversion conversion = convertFloatSound(dir, samples, 2,
            QString::fromLatin1(c.name) + QStringLiteral(".") + fileExtension(c.format).toLower(),
            c.format, audiotest::settings(c.codec));
        ASSERT_FALSE(conversion.failure) << audiotest::describe(conversion.failure);
        EXPECT_EQ(conversion.warnings, c.warned ? 1 : 0);

        const audiotest::DecodedSound decoded = audiotest::decodeSound(conversion.output);
        expectToneKept(decoded, 0.5);
        EXPECT_GE(decoded.peak(), c.peakAtLeast);
    }
}

// A 0.5 tone at 440 Hz with a 2·10⁴ spike every 0.1 s: a level target puts
// the tone where it says, as if the spikes were silence, in a lossy and a
// lossless output, at the source's rate and resampled on the way (where a
// spike set aside only after the resampler would leave its ringing behind).
TEST(SamplesTooLargeToEncode, ALevelTargetPutsTheToneWhereItSays)
{
    struct Case {
        const char* name;
        int sourceRate;
        AudioCodec codec;
        AudioFormat format;
        AudioLevelTarget target;
        double tolerance; // dB or LU
    };
    const Case cases[] = {
        { "peak AAC", 48000, AudioCodec::aac, AudioFormat::m4a, AudioLevelTarget::dbFS(-1), 0.3 },
        { "peak WAV", 48000, AudioCodec::pcm, AudioFormat::wav, AudioLevelTarget::dbFS(-1), 0.01 },
        { "peak AAC from 44.1 kHz", 44100, AudioCodec::aac, AudioFormat::m4a,
            AudioLevelTarget::dbFS(-1), 0.3 },
        { "peak WAV from 44.1 kHz", 44100, AudioCodec::pcm, AudioFormat::wav,
            AudioLevelTarget::dbFS(-1), 0.05 },
        { "loudness AAC", 48000, AudioCodec::aac, AudioFormat::m4a,
            AudioLevelTarget::integratedLUFS(-16), 0.2 },
        { "loudness WAV", 48000, AudioCodec::pcm, AudioFormat::wav,
            AudioLevelTarget::integratedLUFS(-16), 0.05 },
        { "loudness AAC from 44.1 kHz", 44100, AudioCodec::aac, AudioFormat::m4a,
            AudioLevelTarget::integratedLUFS(-16), 0.2 },
        { "loudness WAV from 44.1 kHz", 44100, AudioCodec::pcm, AudioFormat::wav,
            AudioLevelTarget::integratedLUFS(-16), 0.05 },
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> tone = LevelTestSignals::sequence(
            c.sourceRate, 2, { LevelTestSignals::tone(3.0, 20 * std::log10(0.5)) }, 440.0);
        std::vector<float> spiked = tone;
        for (size_t frame = size_t(c.sourceRate) / 20; frame * 2 < spiked.size();
             frame += size_t(c.sourceRate) / 10) {
            spiked[frame * 2] = 2e4f;
            spiked[frame * 2 + 1] = 2e4f;
        }
        const QString input = audiotest::writeFloatWav(
            dir.file(QStringLiteral("in.wav")), c.sourceRate, 2, spiked);
        const QString output = dir.file(
            QString::fromLatin1(c.name) + QStringLiteral(".") + fileExtension(c.format).toLower());
        Console::Capture console;
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, input, output, c.format,
            audiotest::settings(
                c.codec, SampleRate::rate48000, std::nullopt, std::nullopt, c.target));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_EQ(console.lines().count(kWarning), 1);

        const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_NEAR(decoded.seconds(), 3.0, 0.05);
        if (c.target.kind() == AudioLevelTarget::Kind::dbFS) {
            // The tone's peak, from its level: AAC's own ripple lifts a few
            // samples above it.
            for (int channel = 0; channel < decoded.channels; ++channel) {
                EXPECT_NEAR(20 * std::log10(decoded.rms(channel) * std::sqrt(2.0)), -1.0,
                    c.tolerance);
            }
            if (c.codec == AudioCodec::pcm) {
                EXPECT_NEAR(20 * std::log10(decoded.peak()), -1.0, c.tolerance);
            }
        } else {
            // The loudness stage keeps 0.98 of headroom below its target.
            const float loudness = IntegratedLoudnessAnalyzer::analyze(
                LevelTestSignals::bufferSource(decoded.samples, decoded.sampleRate,
                    decoded.channels))
                                       .integratedLUFS;
            EXPECT_NEAR(loudness, -16.0 + 20 * std::log10(0.98), c.tolerance);
        }
    }
}

// Noise at 10⁶ times full scale never fit into the encoder's largest packet:
// the encoder looped for ever on its first frame.
TEST(SamplesTooLargeToEncode, LoudNoiseEndsInsteadOfHoldingTheEncoder)
{
    testsupport::TempDir dir;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1e6f, 1e6f);
    std::vector<float> samples(48000 / 4);
    for (float& sample : samples)
        sample = noise(random);
    const Conversion conversion
        = convertFloatSound(dir, samples, 1, QStringLiteral("noise.m4a"), AudioFormat::m4a,
            audiotest::settings(
                AudioCodec::aac, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps128));
    ASSERT_FALSE(conversion.failure) << audiotest::describe(conversion.failure);
    EXPECT_EQ(conversion.warnings, 1);
    const audiotest::DecodedSound decoded = audiotest::decodeSound(conversion.output);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_NEAR(decoded.seconds(), 0.25, 0.05);
}

class SamplesTooLargeToEncodeInVideo : public videotest::VideoConverterTest
{
};

TEST_F(SamplesTooLargeToEncodeInVideo, TheSoundIsWrittenWithItsPicture)
{
    struct Case {
        const char* output;
        VideoFormat container;
        AudioCodec codec;
    };
    const Case cases[] = {
        { "aac.mp4", VideoFormat::mp4, AudioCodec::aac },
        { "heaac.mov", VideoFormat::mov, AudioCodec::heAac },
        { "heaacv2.mp4", VideoFormat::mp4, AudioCodec::heAacV2 },
    };
    testsupport::VideoFixtureOptions options;
    options.container = testsupport::VideoContainer::Mov;
    options.durationSeconds = 1.0;
    options.withAudio = true;
    options.floatAudio = true;
    options.audioSpike = 1e20;
    const QString input = source(QStringLiteral("loud.mov"), options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        VideoConversionSettings settings = videotest::videoSettings(c.container);
        settings.sound.encoding = AudioSettings { c.codec, SampleRate::rate48000, std::nullopt,
            std::nullopt, AudioLevelTarget::none() };
        const QString output = dir.file(QString::fromLatin1(c.output));
        Console::Capture console;
        const std::exception_ptr failure = convert(input, output, settings);
        ASSERT_FALSE(failure) << videotest::describe(failure).toStdString();
        EXPECT_EQ(console.lines().count(kWarning), 1);

        expectToneKept(audiotest::decodeSound(output), 1.0);
        const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
        ASSERT_TRUE(video.ok());
        EXPECT_EQ(video.frameCount(), 25);
    }
}

} // namespace
