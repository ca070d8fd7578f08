// Surround sources through the audio converter: a lossless output keeps
// every channel in its place, sample for sample, in the layout its codec
// takes for that many channels.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"

#include "ConversionEngine/AudioConverter.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

namespace
{

using namespace ConversionEngine;

// One surround round trip: the source's channel mask, the output container and codec, and the
// layout name the probe must report.
struct SurroundCase {
    const char* name;
    uint64_t sourceLayout;
    AudioFormat format;
    AudioCodec codec;
    const char* writtenLayout; // FFmpeg's name of the output's layout
};

// gtest uses this to print a case by its name in messages, instead of its raw bytes.
void PrintTo(const SurroundCase& c, std::ostream* os)
{
    *os << c.name;
}

// The written layout can differ from the source's. Both 7.1 ALAC cases expect "7.1(wide)". The
// same 5.1 mask expects "5.1" after ALAC in M4A and "5.1(side)" after PCM in WAV.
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
    // The channel count comes from the mask: av_popcount64 counts its set bits, 8 for 7.1 and 6
    // for 5.1.
    options.channels = av_popcount64(c.sourceLayout);
    options.channelLayoutMask = c.sourceLayout;
    options.bitDepth = 24;
    options.durationSeconds = 0.25;
    options.frequency = 300.0;
    options.distinctChannels = true;
    const QString input
        = testsupport::makeAudioFile(dir.file(QStringLiteral("surround.wav")), options);
    const QString output = dir.file(QStringLiteral("out.") + fileExtension(c.format).toLower());

    AudioConverter converter;
    // Source and output are both 24-bit at 48 kHz, so a lossless codec has nothing to round and
    // decoded samples can be compared exactly.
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
    ASSERT_EQ(out.frames(), in.frames());
    // Samples are interleaved, so frame i of a channel sits at i·channels + channel; with 8
    // channels, frame 2 of channel 3 is index 19. Any inexact sample counts as a difference.
    for (int channel = 0; channel < in.channels; ++channel) {
        int differing = 0;
        for (int64_t i = 0; i < in.frames(); ++i) {
            const size_t index = size_t(i * in.channels + channel);
            differing += out.samples[index] != in.samples[index];
        }
        EXPECT_EQ(differing, 0) << "channel " << channel;
    }
}

// Each case's name becomes its test name, so names must be unique and usable as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterSurround,
    ::testing::ValuesIn(kSurroundCases), [](const ::testing::TestParamInfo<SurroundCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
