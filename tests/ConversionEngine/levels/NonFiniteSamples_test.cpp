// NaN and infinite samples in a float source become silence before any level
// stage or encoder, whatever the output codec, with one warning.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"
#include "LevelTestSignals.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "ConversionEngine/levels/NonFiniteSamples.h"
#include "platform/foundation/Console.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using namespace ConversionEngine;
using platform::foundation::Console;

const QString kWarning = QStringLiteral(
    "⚠️ The source holds samples that are not finite numbers (NaN or infinity) - they are "
    "written as silence");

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
    samples[samples.size() / 3] = std::numeric_limits<float>::quiet_NaN();
    samples[samples.size() / 2] = std::numeric_limits<float>::infinity();
    samples[samples.size() / 2 + 1] = -std::numeric_limits<float>::infinity();
    const QString input
        = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), 48000, 2, samples);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console::Capture console;
        const QString output = dir.file(
            QString::fromLatin1(c.name) + QStringLiteral(".") + fileExtension(c.format).toLower());
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, input, output, c.format,
            audiotest::settings(
                c.codec, SampleRate::rate48000, std::nullopt, std::nullopt, c.level));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_EQ(console.lines().count(kWarning), 1);

        const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_NEAR(decoded.seconds(), 1.0, 0.05);
        for (float sample : decoded.samples)
            ASSERT_TRUE(std::isfinite(sample));
        // Not a silent file: the tone is there in every channel.
        for (int channel = 0; channel < decoded.channels; ++channel)
            EXPECT_GT(decoded.rms(channel), 0.02) << "channel " << channel;
        EXPECT_LE(decoded.peak(), 1.0);
    }
}

TEST(NonFiniteSamples, AFiniteBufferIsLeftAloneAndNotCopied)
{
    using platform::media::AudioBufferFormat;
    using platform::media::SampleBuffer;
    using platform::media::SampleFormat;
    std::vector<float> values = { 0.5f, -0.25f, 1.5f, -2.0f };
    auto make = [](const std::vector<float>& v) {
        std::vector<uint8_t> bytes(v.size() * sizeof(float));
        std::memcpy(bytes.data(), v.data(), bytes.size());
        return SampleBuffer::audio(AudioBufferFormat { 48000, 2, SampleFormat::Float32, 0 },
            std::move(bytes), platform::media::MediaTime::zero());
    };
    SampleBuffer clean = make(values);
    const uint8_t* before = clean.data();
    EXPECT_FALSE(NonFiniteSamples::zero(clean));
    EXPECT_EQ(clean.data(), before);

    values[1] = std::numeric_limits<float>::quiet_NaN();
    values[3] = -std::numeric_limits<float>::infinity();
    SampleBuffer dirty = make(values);
    EXPECT_TRUE(NonFiniteSamples::zero(dirty));
    const auto* result = reinterpret_cast<const float*>(dirty.data());
    EXPECT_EQ(
        std::vector<float>(result, result + 4), (std::vector<float> { 0.5f, 0.0f, 1.5f, 0.0f }));
}

// The test runs on blocks of samples with a remainder: a special value is
// found, or rightly passed over, wherever in a buffer it stands.
TEST(NonFiniteSamples, EachPositionAndKindOfValueIsJudgedAlone)
{
    using platform::media::AudioBufferFormat;
    using platform::media::SampleBuffer;
    using platform::media::SampleFormat;
    using limits = std::numeric_limits<float>;
    struct Value {
        float value;
        bool finite;
    };
    const Value values[] = {
        { limits::quiet_NaN(), false },
        { -limits::quiet_NaN(), false },
        { limits::signaling_NaN(), false },
        { limits::infinity(), false },
        { -limits::infinity(), false },
        { limits::max(), true },
        { -limits::max(), true },
        { limits::denorm_min(), true },
        { -0.0f, true },
    };
    constexpr size_t length = 21; // two blocks of eight and a remainder of five
    for (const Value& special : values) {
        for (size_t position = 0; position < length; ++position) {
            std::vector<float> samples(length, 0.25f);
            samples[position] = special.value;
            std::vector<uint8_t> bytes(length * sizeof(float));
            std::memcpy(bytes.data(), samples.data(), bytes.size());
            SampleBuffer buffer
                = SampleBuffer::audio(AudioBufferFormat { 48000, 1, SampleFormat::Float32, 0 },
                    std::move(bytes), platform::media::MediaTime::zero());
            ASSERT_EQ(NonFiniteSamples::zero(buffer), !special.finite)
                << special.value << " at " << position;
        }
    }
}

} // namespace
