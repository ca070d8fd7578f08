// Surround sources through the audio converter: a lossless output keeps
// every channel in its place, sample for sample, in the layout its codec
// takes for that many channels.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

namespace
{

using namespace ConversionEngine;

// One row of the parameterized test; sourceLayout is an FFmpeg channel mask, and its set bits give
// the fixture's channel count.
struct SurroundCase {
    const char* name;
    uint64_t sourceLayout;
    AudioFormat format;
    AudioCodec codec;
    const char* writtenLayout; // FFmpeg's name of the output's layout
};

// Lets GoogleTest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const SurroundCase& c, std::ostream* os)
{
    *os << c.name;
}

// The two ALAC rows expect a layout name other than the source's, while the WAV PCM row expects
// the source's own 5.1(side) back.
const SurroundCase kSurroundCases[] = {
    { "Alac71InM4a", AV_CH_LAYOUT_7POINT1, AudioFormat::m4a, AudioCodec::alac, "7.1(wide)" },
    { "Alac71InCaf", AV_CH_LAYOUT_7POINT1, AudioFormat::caf, AudioCodec::alac, "7.1(wide)" },
    { "Alac51SideInM4a", AV_CH_LAYOUT_5POINT1, AudioFormat::m4a, AudioCodec::alac, "5.1" },
    { "Pcm51SideInWavKeepsTheSourceLayout", AV_CH_LAYOUT_5POINT1, AudioFormat::wav, AudioCodec::pcm,
        "5.1(side)" },
};

class AudioConverterSurround : public ::testing::TestWithParam<SurroundCase>
{
};

TEST_P(AudioConverterSurround, EveryChannelKeepsItsPlaceAndItsSamples)
{
    const SurroundCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::AudioFixtureOptions options;
    options.container = testsupport::AudioContainer::Wav;
    options.sampleRate = 48000;
    // Counts the mask's bits: the 7.1 mask gives 8 channels, the 5.1 mask 6.
    options.channels = av_popcount64(c.sourceLayout);
    options.channelLayoutMask = c.sourceLayout;
    options.bitDepth = 24;
    options.durationSeconds = 0.25;
    options.frequency = 300.0;
    // The comparison below matches each channel at the same interleaved slot, so a channel written
    // to another slot is caught only where the channels' samples differ.
    options.distinctChannels = true;
    const QString input
        = testsupport::makeAudioFile(dir.file(QStringLiteral("surround.wav")), options);
    // The extension comes from the format, lowercased, giving for example "out.m4a" or "out.caf".
    const QString output = dir.file(QStringLiteral("out.") + fileExtension(c.format).toLower());

    AudioConverter converter;
    const std::exception_ptr failure = audiotest::convert(converter, input, output, c.format,
        audiotest::settings(c.codec, SampleRate::rate48000, BitDepth::depth24));
    ASSERT_FALSE(failure) << audiotest::describe(failure);

    const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_EQ(facts.channels, options.channels);
    EXPECT_EQ(facts.channelLayout, QString::fromUtf8(c.writtenLayout));

    const audiotest::DecodedSound in = audiotest::decodeSound(input);
    const audiotest::DecodedSound out = audiotest::decodeSound(output);
    ASSERT_TRUE(in.ok() && out.ok());
    ASSERT_EQ(out.channels, in.channels);
    // Equal frame counts are asserted first because the loop reads out.samples at indices computed
    // from the input's frames.
    ASSERT_EQ(out.frames(), in.frames());
    for (int channel = 0; channel < in.channels; ++channel) {
        int differing = 0;
        for (int64_t i = 0; i < in.frames(); ++i) {
            // Interleaved index: frame 2 of channel 3 with 8 channels is 2 × 8 + 3 = 19.
            const size_t index = size_t(i * in.channels + channel);
            differing += out.samples[index] != in.samples[index];
        }
        EXPECT_EQ(differing, 0) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterSurround,
    ::testing::ValuesIn(kSurroundCases), [](const ::testing::TestParamInfo<SurroundCase>& info) {
        // Each case's name field becomes its test name, such as
        // AudioConverter/AudioConverterSurround/Alac71InM4a.
        return std::string(info.param.name);
    });

} // namespace

namespace
{

// 5.1 as AC-3, DTS and E-AC-3 name it, with its surround pair at the sides,
// to AAC: the output names its layout so that other tools can place the
// channels, and a sound in one speaker comes out of the same speaker (the
// side pair is AAC's surround pair, in the same place).
TEST(AudioConverterSurroundAac, FivePointOneWithSideSurroundsKeepsANamedLayoutAndItsSpeakers)
{
    struct Speaker {
        const char* name;
        int channel; // in 5.1(side) and in the 5.1 written, FL FR FC LFE and the surround pair
    };
    // Front left and right are not among them; each listed index carries sound alone in its own
    // run.
    const Speaker speakers[] = {
        { "front centre", 2 },
        { "low frequencies", 3 },
        { "left surround", 4 },
        { "right surround", 5 },
    };
    for (const Speaker& speaker : speakers) {
        SCOPED_TRACE(speaker.name);
        testsupport::TempDir dir;
        testsupport::AudioFixtureOptions options;
        options.container = testsupport::AudioContainer::Ac3;
        options.channels = 6;
        options.channelLayoutMask = AV_CH_LAYOUT_5POINT1;
        options.aacBitRate = 448000;
        options.durationSeconds = 0.5;
        options.frequency = 100.0;
        options.onlyChannel = speaker.channel;
        const QString input
            = testsupport::makeAudioFile(dir.file(QStringLiteral("surround.ac3")), options);
        // Asserted before converting, so the check below tests the side pair's mapping and not a
        // fixture that already had another layout.
        ASSERT_EQ(audiotest::probeAudio(input).channelLayout, QStringLiteral("5.1(side)"));
        const QString output = dir.file(QStringLiteral("out.m4a"));

        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(
            converter, input, output, AudioFormat::m4a, audiotest::settings(AudioCodec::aac));
        ASSERT_FALSE(failure) << audiotest::describe(failure);

        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_EQ(facts.channels, 6);
        EXPECT_EQ(facts.channelLayout, QStringLiteral("5.1"));
        const audiotest::DecodedSound out = audiotest::decodeSound(output);
        ASSERT_TRUE(out.ok());
        ASSERT_EQ(out.channels, 6);
        // At least 0.1 RMS in the speaker's own channel and under 0.01 in each other, so sound
        // moved or leaked to another channel fails.
        for (int channel = 0; channel < 6; ++channel) {
            if (channel == speaker.channel)
                EXPECT_GT(out.rms(channel), 0.1) << "channel " << channel;
            else
                EXPECT_LT(out.rms(channel), 0.01) << "channel " << channel;
        }
    }
}

} // namespace
