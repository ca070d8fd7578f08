// NaN and infinite samples in a float source become silence before any level
// stage or encoder, whatever the output codec, with one warning. Which
// samples are set aside, wherever they stand in a decoded frame, is
// UnsoundSamples' own test.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"
#include "LevelTestSignals.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "platform/foundation/Console.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace ConversionEngine;
using platform::foundation::Console;

// The exact text the conversion must print, counted line by line in the captured console.
const QString kWarning = QStringLiteral(
    "⚠️ The source holds samples that are not finite numbers (NaN or infinity) - they are "
    "written as silence");

// The same source, holding one NaN and two infinities, is converted with each codec. Some
// conversions use a loudness or peak target, so the level stages also see the cleaned samples.
TEST(NonFiniteSamples, EveryCodecWritesTheFiniteSoundAndWarnsOnce)
{
    struct Case {
        const char* name;
        AudioCodec codec;
        AudioFormat format;
        AudioLevelTarget level;
    };
    const Case cases[] = {
        { "PCM", AudioCodec::pcm, AudioFormat::wav, AudioLevelTarget::none() },
        { "PCM to a loudness target", AudioCodec::pcm, AudioFormat::aiff,
            AudioLevelTarget::integratedLUFS(-23.0f) },
        { "AAC", AudioCodec::aac, AudioFormat::m4a, AudioLevelTarget::none() },
        { "AAC to a peak target", AudioCodec::aac, AudioFormat::m4a,
            AudioLevelTarget::dbFS(-1.0f) },
        { "ALAC", AudioCodec::alac, AudioFormat::m4a, AudioLevelTarget::none() },
        { "HE-AAC", AudioCodec::heAac, AudioFormat::m4a, AudioLevelTarget::none() },
        { "HE-AAC v2", AudioCodec::heAacV2, AudioFormat::m4a, AudioLevelTarget::none() },
    };
    testsupport::TempDir dir;
    std::vector<float> samples = LevelTestSignals::sine(48000, 2, 1.0, -12);
    // With 96000 interleaved samples, this puts NaN at frame 16000 in the first channel. The two
    // infinities land at frame 24000 in both channels.
    samples[samples.size() / 3] = std::numeric_limits<float>::quiet_NaN();
    samples[samples.size() / 2] = std::numeric_limits<float>::infinity();
    samples[samples.size() / 2 + 1] = -std::numeric_limits<float>::infinity();
    const QString input
        = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), 48000, 2, samples);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console::Capture console;
        // Each case's name is unique, so every conversion writes its own file.
        const QString output = dir.file(
            QString::fromLatin1(c.name) + QStringLiteral(".") + fileExtension(c.format).toLower());
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, input, output, c.format,
            audiotest::settings(
                c.codec, SampleRate::rate48000, std::nullopt, std::nullopt, c.level));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        // The warning appears once per conversion, however many non-finite samples there are.
        EXPECT_EQ(console.lines().count(kWarning), 1);

        const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        // The output must keep the one-second length, within 50 ms.
        EXPECT_NEAR(decoded.seconds(), 1.0, 0.05);
        for (float sample : decoded.samples)
            ASSERT_TRUE(std::isfinite(sample));
        // Not a silent file: the tone is there in every channel.
        for (int channel = 0; channel < decoded.channels; ++channel)
            EXPECT_GT(decoded.rms(channel), 0.02) << "channel " << channel;
        // No sample may exceed full scale, so the infinities have not turned into clipped peaks.
        EXPECT_LE(decoded.peak(), 1.0);
    }
}

} // namespace
