/*
 * Checks that multichannel audio written through AssetWriter keeps every channel in its position
 * and every sample, and that encoderChannelLayout picks the layout an encoder codes a request in.
 * distinctTones gives each channel its own frequency on the 24-bit grid. writeSamples wraps those
 * samples in SampleBuffers that name a source layout and appends them with presentation times. The
 * LosslessChannels suite writes each kChannelCases row at 24 bits, checks the layout name FFmpeg
 * reads back, and compares the decoded samples exactly. A plain test runs encoderChannelLayout
 * against FFmpeg encoders looked up by name.
 */
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioEncoderInput.h"
#include "platform/media/EncoderChannelLayout.h"

#include "WriterTestMedia.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform::media;
using namespace writertest;

namespace
{

constexpr int kRate = 48000;
constexpr int kFrames = 12000; // a quarter of a second
// 12000 frames go out as buffers of 4096, 4096 and 3808.
constexpr int kChunk = 4096;

// Channel c carries a sine at 300 × (c + 1) Hz, on the 24-bit grid so that a
// 24-bit lossless output holds exactly these values.
std::vector<float> distinctTones(int channels)
{
    // Interleaved, frame by frame: frame i, channel c sits at i × channels + c.
    std::vector<float> samples(static_cast<size_t>(kFrames) * static_cast<size_t>(channels));
    for (int i = 0; i < kFrames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double value
                = 0.5 * std::sin(2.0 * std::numbers::pi * 300.0 * (c + 1) * i / kRate);
            // Rounds to a multiple of 1/8388608 (2⁻²³), so a float holds the value exactly; e.g.
            // 0.5 becomes 4194304/8388608.
            samples[static_cast<size_t>(i) * channels + c]
                = static_cast<float>(std::lround(value * 8388608.0) / 8388608.0);
        }
    }
    return samples;
}

// Writes `samples` (interleaved, in `bufferLayout`) through one audio input.
std::unique_ptr<AssetWriter> writeSamples(const QString& path, AssetFileType type,
    const AudioOutputSettings& settings, const std::vector<float>& samples, int channels,
    uint64_t bufferLayout)
{
    auto writer = AssetWriter::create(path, type);
    AudioEncoderInput* input = writer->addInput(settings);
    if (!writer->startWriting())
        return writer;
    writer->startSession(MediaTime::zero());
    // Names bufferLayout as the buffers' channel layout; it may differ from the layout the
    // settings ask for.
    const AudioBufferFormat format { kRate, channels, SampleFormat::Float32, bufferLayout };
    for (int start = 0; start < kFrames; start += kChunk) {
        const int frames = std::min(kChunk, kFrames - start);
        // Points at the first byte of frame `start`; frames × channels × 4 bytes (Float32) are
        // copied into the buffer.
        const auto* first = reinterpret_cast<const uint8_t*>(samples.data() + start * channels);
        std::vector<uint8_t> bytes(first, first + static_cast<size_t>(frames) * channels * 4);
        // Each buffer is stamped at its start frame over kRate, so the buffers follow one another
        // with no gap.
        if (!input->append(SampleBuffer::audio(format, std::move(bytes), MediaTime(start, kRate))))
            return writer;
    }
    writer->finishWriting();
    return writer;
}

// One write: the layout named by the buffers, the layout the settings request, and the layout name
// expected when the file is read back.
struct ChannelCase {
    const char* name;
    AssetFileType type;
    AudioCodec codec;
    uint64_t sourceLayout; // the layout the buffers name
    uint64_t settingsLayout; // the layout the settings ask for (0: none)
    const char* writtenLayout; // FFmpeg's name of the layout read back
};

void PrintTo(const ChannelCase& c, std::ostream* out)
{
    *out << c.name;
}

// The ALAC rows show the relabelling: both 7.1 source layouts come back as "7.1(wide)", 2.1 comes
// back as "3.0", and 5.1 comes back as "5.1" whether it is side or back. The PCM rows keep the
// layout asked for.
const ChannelCase kChannelCases[] = {
    { "Alac71", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_7POINT1,
        AV_CH_LAYOUT_7POINT1, "7.1(wide)" },
    { "Alac71WithoutALayoutAskedFor", AssetFileType::appleM4A, AudioCodec::alac,
        AV_CH_LAYOUT_7POINT1, 0, "7.1(wide)" },
    { "Alac71Wide", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_7POINT1_WIDE_BACK,
        AV_CH_LAYOUT_7POINT1_WIDE_BACK, "7.1(wide)" },
    { "Alac71WideWithoutALayoutAskedFor", AssetFileType::appleM4A, AudioCodec::alac,
        AV_CH_LAYOUT_7POINT1_WIDE_BACK, 0, "7.1(wide)" },
    { "Alac71InCaf", AssetFileType::coreAudioFormat, AudioCodec::alac, AV_CH_LAYOUT_7POINT1,
        AV_CH_LAYOUT_7POINT1, "7.1(wide)" },
    { "Alac61", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_6POINT1,
        AV_CH_LAYOUT_6POINT1, "6.1(back)" },
    { "Alac51Side", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_5POINT1,
        AV_CH_LAYOUT_5POINT1, "5.1" },
    { "Alac51Back", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_5POINT1_BACK,
        AV_CH_LAYOUT_5POINT1_BACK, "5.1" },
    { "Alac50Side", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_5POINT0,
        AV_CH_LAYOUT_5POINT0, "5.0" },
    { "AlacQuad", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_QUAD, AV_CH_LAYOUT_QUAD,
        "4.0" },
    { "Alac21", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_2POINT1,
        AV_CH_LAYOUT_2POINT1, "3.0" },
    { "AlacStereo", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_STEREO,
        AV_CH_LAYOUT_STEREO, "stereo" },
    { "AlacMono", AssetFileType::appleM4A, AudioCodec::alac, AV_CH_LAYOUT_MONO, AV_CH_LAYOUT_MONO,
        "mono" },
    // PCM takes any layout: the one asked for is written.
    { "Pcm51SideInWav", AssetFileType::wave, AudioCodec::pcm, AV_CH_LAYOUT_5POINT1,
        AV_CH_LAYOUT_5POINT1, "5.1(side)" },
    { "PcmQuadInWav", AssetFileType::wave, AudioCodec::pcm, AV_CH_LAYOUT_QUAD, AV_CH_LAYOUT_QUAD,
        "quad" },
};

class LosslessChannels : public ::testing::TestWithParam<ChannelCase>
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

// Every channel comes back in its place, sample for sample: the writer
// relabels a layout the encoder does not take and never mixes channels.
TEST_P(LosslessChannels, EveryChannelKeepsItsPlaceAndItsSamples)
{
    const ChannelCase& c = GetParam();
    // The channel count is the number of bits set in the source mask, e.g. 8 for 7.1.
    const int channels = av_popcount64(c.sourceLayout);
    AudioOutputSettings settings;
    settings.codec = c.codec;
    settings.sampleRate = kRate;
    settings.channels = channels;
    settings.channelLayoutMask = c.settingsLayout;
    // Matches the 24-bit grid of distinctTones, so lossless output can reproduce every value
    // exactly.
    settings.bitDepth = 24;
    const std::vector<float> source = distinctTones(channels);
    // Picks the extension from the container: wav, caf, or m4a for everything else.
    const QString path = dir.file(
        QStringLiteral("out.%1").arg(c.type == AssetFileType::wave ? QStringLiteral("wav")
                : c.type == AssetFileType::coreAudioFormat         ? QStringLiteral("caf")
                                                                   : QStringLiteral("m4a")));
    const auto writer = writeSamples(path, c.type, settings, source, channels, c.sourceLayout);
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed)
        << (writer->error() ? writer->error()->description.toStdString() : std::string());

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok()) << probed.error.toStdString();
    // The first audio stream, or null if there is none.
    const testsupport::ProbedStream* stream = probed.first(QStringLiteral("audio"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->channels, channels);
    EXPECT_EQ(stream->channelLayout, QString::fromUtf8(c.writtenLayout));

    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    ASSERT_EQ(decoded.channels, channels);
    // Every frame must come back, with none added or lost.
    ASSERT_EQ(decoded.frames(), kFrames);
    for (int channel = 0; channel < channels; ++channel) {
        int differing = 0;
        for (int i = 0; i < kFrames; ++i) {
            const size_t index = static_cast<size_t>(i) * channels + channel;
            // Exact float comparison: any mixing or reordering of channels would change these
            // values.
            differing += decoded.samples[index] != source[index];
        }
        EXPECT_EQ(differing, 0) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(AssetWriter, LosslessChannels, ::testing::ValuesIn(kChannelCases),
    [](const auto& info) { return std::string(info.param.name); });

// requested is a channel mask; coded is the mask the encoder is expected to code it in.
struct LayoutCase {
    const char* encoder;
    uint64_t requested;
    uint64_t coded; // 0: the encoder has no layout with that many channels
};

// Which layout an encoder codes a request in: its own with as many channels
// when it lists layouts and not the one asked for; the request itself when it
// lists it or lists none; nothing when it lists none with that many channels.
TEST(EncoderChannelLayout, AnEncodersOwnLayoutStandsInForOneItDoesNotTake)
{
    const LayoutCase cases[] = {
        { "alac", AV_CH_LAYOUT_7POINT1, AV_CH_LAYOUT_7POINT1_WIDE_BACK },
        { "alac", AV_CH_LAYOUT_7POINT1_WIDE_BACK, AV_CH_LAYOUT_7POINT1_WIDE_BACK },
        { "alac", AV_CH_LAYOUT_6POINT1, AV_CH_LAYOUT_6POINT1_BACK },
        { "alac", AV_CH_LAYOUT_5POINT1, AV_CH_LAYOUT_5POINT1_BACK },
        { "alac", AV_CH_LAYOUT_5POINT0, AV_CH_LAYOUT_5POINT0_BACK },
        { "alac", AV_CH_LAYOUT_QUAD, AV_CH_LAYOUT_4POINT0 },
        { "alac", AV_CH_LAYOUT_2POINT1, AV_CH_LAYOUT_SURROUND },
        { "alac", AV_CH_LAYOUT_STEREO, AV_CH_LAYOUT_STEREO },
        { "alac", AV_CH_LAYOUT_MONO, AV_CH_LAYOUT_MONO },
        { "ac3", AV_CH_LAYOUT_5POINT1, AV_CH_LAYOUT_5POINT1 },
        { "ac3", AV_CH_LAYOUT_7POINT1, 0 },
        { "pcm_s24le", AV_CH_LAYOUT_7POINT1, AV_CH_LAYOUT_7POINT1 },
        // AAC codes its channel configurations by number; a surround pair
        // named side stands in AAC's surround pair. Other layouts stay as
        // asked (a program config element).
        { "aac", AV_CH_LAYOUT_5POINT1, AV_CH_LAYOUT_5POINT1_BACK },
        { "aac", AV_CH_LAYOUT_5POINT0, AV_CH_LAYOUT_5POINT0_BACK },
        { "aac", AV_CH_LAYOUT_5POINT1_BACK, AV_CH_LAYOUT_5POINT1_BACK },
        { "aac", AV_CH_LAYOUT_7POINT1, AV_CH_LAYOUT_7POINT1 },
        { "aac", AV_CH_LAYOUT_QUAD, AV_CH_LAYOUT_QUAD },
        { "aac", AV_CH_LAYOUT_2_2, AV_CH_LAYOUT_2_2 },
        { "aac", AV_CH_LAYOUT_2POINT1, AV_CH_LAYOUT_2POINT1 },
        { "aac", AV_CH_LAYOUT_6POINT1, AV_CH_LAYOUT_6POINT1 },
        { "aac", AV_CH_LAYOUT_STEREO, AV_CH_LAYOUT_STEREO },
    };
    for (const LayoutCase& c : cases) {
        // ASSERT stops the test if this FFmpeg build lacks the named encoder.
        const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
        ASSERT_NE(codec, nullptr) << c.encoder;
        AudioOutputSettings settings;
        // The channel count is taken from the mask so the two always agree.
        settings.channels = av_popcount64(c.requested);
        settings.channelLayoutMask = c.requested;
        // The settings become a requested layout first; encoderChannelLayout returns an empty
        // optional when the encoder has nothing with that many channels.
        const std::optional<AVChannelLayout> coded
            = encoderChannelLayout(*codec, requestedChannelLayout(settings));
        // An empty result counts as mask 0, matching the rows that expect no layout.
        const uint64_t codedMask = coded ? coded->u.mask : 0;
        EXPECT_EQ(codedMask, c.coded) << c.encoder << " asked for " << std::hex << c.requested;
    }
}

} // namespace
