// Short HE-AAC sounds in M4A as FFmpeg's default reading presents them, the
// reading of the program's own reader, of FFmpeg's tools and of the players
// built on them: the file's edit list as FFmpeg applies it, the priming
// skipped by the decoder.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace ConversionEngine;
using audiotest::settings;

struct ShortSound {
    AudioCodec codec;
    int sourceRate;
    int channels;
    double milliseconds;
    SampleRate chosenRate; // the output's rate where the source's is one of these or no HE-AAC rate
    int outputRate;
};

void PrintTo(const ShortSound& c, std::ostream* os)
{
    *os << rawValue(c.codec).toStdString() << ' ' << c.milliseconds << " ms at " << c.sourceRate
        << " Hz, " << c.channels << " ch";
}

QString makeTone(const testsupport::TempDir& dir, const ShortSound& sound)
{
    testsupport::AudioFixtureOptions tone;
    tone.sampleRate = sound.sourceRate;
    tone.channels = sound.channels;
    tone.durationSeconds = sound.milliseconds / 1000.0;
    tone.frequency = 1000;
    tone.amplitude = 0.5;
    return testsupport::makeAudioFile(dir.file(QStringLiteral("tone.wav")), tone);
}

// Makes the tone of `sound` and converts it into `output` (M4A) with the
// sound's codec and rate; what the conversion threw, if anything.
std::exception_ptr convertTone(AudioConverter& converter, const testsupport::TempDir& dir,
    const ShortSound& sound, const QString& output)
{
    return audiotest::convert(converter, makeTone(dir, sound), output, AudioFormat::m4a,
        settings(sound.codec, sound.chosenRate));
}

// The sound of `path` as FFmpeg presents it by default: at least as long as
// the tone, and the tone from its first sample.
void expectTheTone(const QString& path, const ShortSound& sound)
{
    const audiotest::DecodedSound decoded = audiotest::decodeSound(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.sampleRate, sound.outputRate);
    const auto frames = static_cast<int64_t>(sound.milliseconds * sound.outputRate / 1000);
    EXPECT_GE(decoded.frames(), frames) << "presented of " << path.toStdString();
    EXPECT_NEAR(decoded.rmsOfFirst(sound.milliseconds / 1000.0), 0.35, 0.1)
        << "the tone from the first sample of " << path.toStdString();
}

// Lengths and rates across the band that FFmpeg 5.1 read as nothing while
// the edit list began inside the track's last packet (1 to 20 ms, 40 ms at
// 22.05 kHz; HE-AAC v2 1 to 10 ms).
const ShortSound kKept[] = {
    { AudioCodec::heAac, 48000, 2, 1, SampleRate::rate48000, 48000 },
    { AudioCodec::heAac, 48000, 2, 3, SampleRate::rate48000, 48000 },
    { AudioCodec::heAac, 48000, 2, 10, SampleRate::rate48000, 48000 },
    { AudioCodec::heAac, 48000, 1, 20, SampleRate::rate48000, 48000 },
    { AudioCodec::heAac, 22050, 1, 5, SampleRate::rate48000, 22050 },
    { AudioCodec::heAac, 22050, 1, 40, SampleRate::rate48000, 22050 },
    { AudioCodec::heAac, 96000, 2, 3, SampleRate::rate96000, 96000 },
    { AudioCodec::heAac, 8000, 1, 10, SampleRate::rate48000, 48000 },
    { AudioCodec::heAac, 32000, 1, 15, SampleRate::rate48000, 32000 },
    { AudioCodec::heAacV2, 44100, 2, 1, SampleRate::rate44100, 44100 },
    { AudioCodec::heAacV2, 44100, 2, 10, SampleRate::rate44100, 44100 },
    { AudioCodec::heAacV2, 48000, 2, 5, SampleRate::rate48000, 48000 },
    { AudioCodec::heAacV2, 24000, 2, 3, SampleRate::rate48000, 24000 },
    { AudioCodec::heAacV2, 16000, 2, 20, SampleRate::rate48000, 16000 },
};

class ShortHeAacSoundKept : public ::testing::TestWithParam<ShortSound>
{
};

// Presented by FFmpeg's default reading, and converted again by the program.
TEST_P(ShortHeAacSoundKept, PlaysAndConvertsAgain)
{
    const ShortSound& sound = GetParam();
    testsupport::TempDir dir;
    const QString output = dir.file(QStringLiteral("short.m4a"));
    AudioConverter converter;
    const std::exception_ptr failure = convertTone(converter, dir, sound, output);
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    expectTheTone(output, sound);

    const QString again = dir.file(QStringLiteral("again.wav"));
    const std::exception_ptr againFailure = audiotest::convert(converter, output, again,
        AudioFormat::wav, settings(AudioCodec::pcm, sound.chosenRate, BitDepth::depth16));
    ASSERT_FALSE(againFailure) << audiotest::describe(againFailure);
    expectTheTone(again, sound);
}

INSTANTIATE_TEST_SUITE_P(AudioConverter, ShortHeAacSoundKept, ::testing::ValuesIn(kKept),
    [](const ::testing::TestParamInfo<ShortSound>& info) {
        const ShortSound& c = info.param;
        std::string name = (c.codec == AudioCodec::heAacV2 ? "HeAacV2_" : "HeAac_")
            + std::to_string(static_cast<int>(c.milliseconds)) + "ms_"
            + std::to_string(c.sourceRate) + "Hz_" + std::to_string(c.channels) + "ch";
        return name;
    });

// Shorter than the M4A file's millisecond clock can show after the priming,
// or than the resampler keeps of an 8 kHz sound that HE-AAC cannot code at
// its own rate: refused, saying so, with nothing left behind. The line says
// that AAC keeps what HE-AAC cannot, where it does.
TEST(ShortHeAacSound, OneTooShortForTheFileIsRefusedWithItsReason)
{
    struct Refused {
        ShortSound sound;
        const char* reason;
    };
    const Refused cases[] = {
        { { AudioCodec::heAac, 48000, 2, 0.5, SampleRate::rate48000, 48000 },
            "Sound of 0.5 ms is too short for HE-AAC (AAC keeps sounds from 1 ms)" },
        { { AudioCodec::heAacV2, 48000, 2, 0.5, SampleRate::rate48000, 48000 },
            "Sound of 0.5 ms is too short for HE-AAC v2 (AAC keeps sounds from 1 ms)" },
        { { AudioCodec::heAac, 8000, 1, 1, SampleRate::rate48000, 48000 },
            "Sound of 1.0 ms is too short for HE-AAC (AAC keeps sounds from 1 ms)" },
        { { AudioCodec::aac, 48000, 2, 0.5, SampleRate::rate48000, 48000 },
            "Sound of 0.5 ms is too short to keep" },
    };
    for (const Refused& refused : cases) {
        const ShortSound& sound = refused.sound;
        SCOPED_TRACE(testing::PrintToString(sound));
        testsupport::TempDir dir;
        const QString output = dir.file(QStringLiteral("short.m4a"));
        AudioConverter converter;
        const std::exception_ptr failure = convertTone(converter, dir, sound, output);
        const auto error = audiotest::conversionError(failure);
        ASSERT_TRUE(error) << audiotest::describe(failure);
        const QString reason = QString::fromUtf8(refused.reason)
            + QStringLiteral(": the file would present none of it");
        EXPECT_EQ(error->errorDescription(), QStringLiteral("Conversion failed: ") + reason);
        EXPECT_EQ(converter.progressTracker().statusMessage(), QStringLiteral("❌ ") + reason);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("tone.wav") });
    }
}

// What HE-AAC refuses at 8 kHz, AAC keeps, as the refusal says.
TEST(ShortHeAacSound, AacKeepsAMillisecondThatHeAacCannot)
{
    const ShortSound sound { AudioCodec::aac, 8000, 1, 1, SampleRate::rate48000, 8000 };
    testsupport::TempDir dir;
    const QString output = dir.file(QStringLiteral("short.m4a"));
    AudioConverter converter;
    const std::exception_ptr failure = convertTone(converter, dir, sound, output);
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_GE(decoded.frames(), 8);
}

} // namespace
