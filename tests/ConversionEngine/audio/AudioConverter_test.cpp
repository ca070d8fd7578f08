// The audio converter's outputs, decoded back: container and codec, the
// sample-rate rule, bit depth, channels, length and content.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QMutex>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace ConversionEngine;
using testsupport::AudioContainer;
using testsupport::AudioFixtureOptions;

// Checks what AudioConverter writes by decoding each output back. Each row of a table of
// OutputCase pairs a generated source (container, rate, channels, depth, signal) with a target
// format and settings. The row also gives the codec, rate, channels, bit depth, bit-rate range and
// profile that the output must show. One parameterized test converts each row, probes the stream,
// decodes the samples, and compares their length and per-channel RMS level with the source.
// Separate tests cover taking the sound of a video, bit-exact passthrough without a level target,
// and that M4A conversions log nothing under the FFmpeg logging category.
struct OutputCase {
    const char* name;
    AudioFixtureOptions source;
    AudioFormat format;
    AudioSettings settings;
    QString codecName; // as FFmpeg names the decoded stream
    int sampleRate;
    int channels;
    int bitDepth; // bits per sample (PCM) or per raw sample (ALAC); 0: not checked
    std::pair<int, int> kilobitsPerSecond = { 0, 0 }; // AAC: accepted range; {0,0}: not checked
    bool lossless = true; // the content must survive within a hair
    const char* profileName = nullptr; // as FFmpeg names it; null: not checked
};

// Builds a one-second source at half amplitude; for a sine that gives an expected RMS of 0.5 / √2
// ≈ 0.354, which the level check in the parameterized test relies on.
AudioFixtureOptions source(AudioContainer container, int rate, int channels, int bitDepth,
    testsupport::Signal signal = testsupport::Signal::Sine)
{
    AudioFixtureOptions options;
    options.container = container;
    options.sampleRate = rate;
    options.channels = channels;
    options.bitDepth = bitDepth;
    options.durationSeconds = 1.0;
    options.signal = signal;
    options.amplitude = 0.5;
    return options;
}

// A 48 kHz stereo 16-bit source that the fixture codes at a 192 000 bit/s AAC rate; rows using it
// are marked not lossless, so only the looser length and level bounds apply.
AudioFixtureOptions lossySource(AudioContainer container = AudioContainer::M4a)
{
    AudioFixtureOptions options = source(container, 48000, 2, 16);
    options.aacBitRate = 192000;
    return options;
}

using AC = AudioCodec;
using SR = SampleRate;
using audiotest::settings;
constexpr auto noise = testsupport::Signal::Noise;

// The expected values encode the converter's rules. PCM without a depth is 16-bit, so a 24-bit
// source becomes pcm_s16le, and AIFF PCM is big-endian. A source rate not among the choices is
// kept: 22050 stays 22050 though 48000 was asked. ALAC keeps 16 or 24 bits, while 32-bit float and
// lossy sources become 24. AAC without a bit rate lands near 256 kb/s. HE-AAC v2 on a mono source
// comes out as HE-AAC.
const OutputCase kOutputCases[] = {
    { "WavPcmWithoutDepthIs16Bit", source(AudioContainer::Wav, 48000, 2, 24), AudioFormat::wav,
        settings(AC::pcm), "pcm_s16le", 48000, 2, 16 },
    { "WavPcm24ResampledToTheChosenRate", source(AudioContainer::Wav, 44100, 2, 16),
        AudioFormat::wav, settings(AC::pcm, SR::rate48000, BitDepth::depth24), "pcm_s24le", 48000,
        2, 24 },
    { "AiffPcm24IsBigEndianMono", source(AudioContainer::Wav, 48000, 1, 16), AudioFormat::aiff,
        settings(AC::pcm, SR::rate96000, BitDepth::depth24), "pcm_s24be", 96000, 1, 24 },
    { "AiffPcm16From96k", source(AudioContainer::Flac, 96000, 2, 24), AudioFormat::aiff,
        settings(AC::pcm, SR::rate44100, BitDepth::depth16), "pcm_s16be", 44100, 2, 16 },
    { "CafPcmKeepsAnUnlistedSourceRate", source(AudioContainer::Wav, 22050, 2, 16),
        AudioFormat::caf, settings(AC::pcm, SR::rate48000, BitDepth::depth16), "pcm_s16le", 22050,
        2, 16 },
    { "CafAlacKeeps24BitSource", source(AudioContainer::Flac, 48000, 2, 24), AudioFormat::caf,
        settings(AC::alac), "alac", 48000, 2, 24 },
    { "CafAlacKeeps16BitSource", source(AudioContainer::Wav, 44100, 2, 16), AudioFormat::caf,
        settings(AC::alac, SR::rate44100), "alac", 44100, 2, 16 },
    { "M4aAlacFromFloatSourceIs24Bit", source(AudioContainer::Wav, 48000, 2, 32), AudioFormat::m4a,
        settings(AC::alac), "alac", 48000, 2, 24 },
    // Lossy sources decode to floats: 24 bits keep what was decoded.
    { "M4aAlacFromAacIs24Bit", lossySource(), AudioFormat::m4a, settings(AC::alac), "alac", 48000,
        2, 24, { 0, 0 }, false },
    { "M4aAlacFromAc3Is24Bit", lossySource(AudioContainer::Ac3), AudioFormat::m4a,
        settings(AC::alac, SR::rate96000), "alac", 96000, 2, 24, { 0, 0 }, false },
    { "CafAlacFromMp3Is24Bit", lossySource(AudioContainer::Mp3), AudioFormat::caf,
        settings(AC::alac), "alac", 48000, 2, 24, { 0, 0 }, false },
    { "M4aAacWithoutBitRateIs256k", source(AudioContainer::Wav, 48000, 2, 16, noise),
        AudioFormat::m4a, settings(AC::aac), "aac", 48000, 2, 0, { 220, 290 }, false },
    { "M4aAacAtTheChosenBitRate", source(AudioContainer::Wav, 44100, 2, 16, noise),
        AudioFormat::m4a, settings(AC::aac, SR::rate48000, std::nullopt, AudioBitrate::kbps128),
        "aac", 48000, 2, 0, { 110, 150 }, false },
    // HE-AAC at the chosen bit rate (its figure is checked on longer files).
    { "M4aHeAacAtTheChosenRate", source(AudioContainer::Wav, 48000, 2, 16), AudioFormat::m4a,
        settings(AC::heAac, SR::rate44100, std::nullopt, AudioBitrate::kbps48), "aac", 44100, 2, 0,
        { 0, 0 }, false, "HE-AAC" },
    { "M4aHeAacMono", source(AudioContainer::Wav, 48000, 1, 24), AudioFormat::m4a,
        settings(AC::heAac), "aac", 48000, 1, 0, { 0, 0 }, false, "HE-AAC" },
    { "M4aHeAacV2", source(AudioContainer::Flac, 44100, 2, 16), AudioFormat::m4a,
        settings(AC::heAacV2, SR::rate48000), "aac", 48000, 2, 0, { 0, 0 }, false, "HE-AACv2" },
    // Parametric stereo needs two channels: a mono source is coded as HE-AAC.
    { "M4aHeAacV2FromAMonoSourceIsHeAac", source(AudioContainer::Wav, 44100, 1, 16),
        AudioFormat::m4a, settings(AC::heAacV2, SR::rate44100), "aac", 44100, 1, 0, { 0, 0 }, false,
        "HE-AAC" },
};

// Lets gtest print a row by its name in failure messages instead of dumping its bytes.
void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioConverterOutputs : public ::testing::TestWithParam<OutputCase>
{
};

TEST_P(AudioConverterOutputs, DecodeBackWithTheChosenCodecRateDepthAndChannels)
{
    const OutputCase& c = GetParam();
    testsupport::TempDir dir;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("in.src")), c.source);
    // The output is named with the format's extension in lower case; the input is always named
    // in.src, whatever container the fixture writes.
    const QString output = dir.file(QStringLiteral("out.") + fileExtension(c.format).toLower());

    AudioConverter converter;
    const std::exception_ptr failure
        = audiotest::convert(converter, input, output, c.format, c.settings);
    ASSERT_FALSE(failure) << audiotest::describe(failure);

    const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    const audiotest::AudioStreamFacts* audio = &facts;
    EXPECT_EQ(audio->codecName, c.codecName);
    EXPECT_EQ(audio->sampleRate, c.sampleRate);
    EXPECT_EQ(audio->channels, c.channels);
    if (c.profileName) {
        EXPECT_EQ(audio->profileName, QLatin1String(c.profileName));
    }
    if (c.bitDepth != 0) {
        // ALAC's depth is read from bits per raw sample and PCM's from bits per coded sample,
        // since each codec reports it in that field.
        const int bits = c.codecName == QStringLiteral("alac") ? audio->bitsPerRawSample
                                                               : audio->bitsPerCodedSample;
        EXPECT_EQ(bits, c.bitDepth);
    }

    const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    const double seconds = decoded.seconds();
    // Lossless rows must match the one-second source within 1 ms; lossy codecs add priming and
    // padding, so 50 ms is allowed.
    EXPECT_NEAR(seconds, c.source.durationSeconds, c.lossless ? 0.001 : 0.05);
    if (c.kilobitsPerSecond.second > 0) {
        // Average bit rate is taken from the file size, container included. For example, 32 000
        // bytes over 1.0 s is 32 000 × 8 / 1000 = 256 kb/s, inside the default AAC range of
        // 220–290.
        const double kbps = static_cast<double>(QFileInfo(output).size()) * 8.0 / 1000.0 / seconds;
        EXPECT_GE(kbps, c.kilobitsPerSecond.first);
        EXPECT_LE(kbps, c.kilobitsPerSecond.second);
    }
    // The source's level arrives in every channel (no gain without a target;
    // AAC's low-pass takes a little of the noise's top octave).
    const double expectedRms = c.source.signal == testsupport::Signal::Sine
        ? c.source.amplitude / std::sqrt(2.0)
        : c.source.amplitude / std::sqrt(3.0);
    // Compares each channel's RMS with the source in decibels; noise is expected at amplitude /
    // √3, the RMS of uniform noise. A sine channel at 0.346 instead of 0.354 is about -0.2 dB: it
    // fails the 0.05 dB lossless bound but passes the 1.5 dB lossy one.
    for (int channel = 0; channel < decoded.channels; ++channel)
        EXPECT_NEAR(
            20 * std::log10(decoded.rms(channel) / expectedRms), 0.0, c.lossless ? 0.05 : 1.5)
            << "channel " << channel;
}

// Each instance is named after its row, so the row's name must be a valid gtest identifier, as all
// the names in the table are.
INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterOutputs, ::testing::ValuesIn(kOutputCases),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

TEST(AudioConverter, TakesTheSoundOfAVideo)
{
    testsupport::TempDir dir;
    // A half-second mono 44.1 kHz sound track inside an MP4; the output must be resampled to 48
    // kHz, stay mono and carry signal.
    testsupport::VideoFixtureOptions options;
    options.withAudio = true;
    options.audioSampleRate = 44100;
    options.audioChannels = 1;
    options.durationSeconds = 0.5;
    const QString input = testsupport::makeVideoFile(dir.file(QStringLiteral("clip.mp4")), options);
    const QString output = dir.file(QStringLiteral("clip.wav"));

    AudioConverter converter;
    const std::exception_ptr failure = audiotest::convert(converter, input, output,
        AudioFormat::wav, settings(AudioCodec::pcm, SampleRate::rate48000));
    ASSERT_FALSE(failure) << audiotest::describe(failure);

    const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.sampleRate, 48000);
    EXPECT_EQ(decoded.channels, 1);
    // Half a second at 48 kHz is 24 000 frames; the 0.05 s tolerance allows 2400 frames either
    // way.
    EXPECT_NEAR(static_cast<double>(decoded.frames()) / 48000.0, 0.5, 0.05);
    EXPECT_GT(decoded.rms(0), 0.05);
}

TEST(AudioConverter, WithoutALevelTargetPassesSamplesBitForBit)
{
    testsupport::TempDir dir;
    AudioFixtureOptions options = source(AudioContainer::Wav, 48000, 2, 16, noise);
    // Noise near full scale with no level target: any gain, clipping or requantizing would change
    // samples, so the decoded sample arrays must be equal.
    options.amplitude = 0.99;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), options);
    const QString output = dir.file(QStringLiteral("out.wav"));

    AudioConverter converter;
    const std::exception_ptr failure = audiotest::convert(converter, input, output,
        AudioFormat::wav, settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16));
    ASSERT_FALSE(failure) << audiotest::describe(failure);

    const audiotest::DecodedSound in = audiotest::decodeSound(input);
    const audiotest::DecodedSound out = audiotest::decodeSound(output);
    ASSERT_TRUE(in.ok() && out.ok());
    EXPECT_EQ(out.samples, in.samples);
}

// The handler can be called from any thread that logs, so every append to the list goes through
// this mutex.
QMutex ffmpegLinesMutex;
QStringList ffmpegLines;

// Keeps only messages from the FFmpeg logging category; all others are dropped rather than passed
// to the previous handler.
void keepFFmpegLines(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QLatin1String(context.category) == QLatin1String("quorvane.FFmpeg")) {
        QMutexLocker lock(&ffmpegLinesMutex);
        ffmpegLines << text;
    }
}

// The muxer is told the output's own name while the data goes to its hidden
// temporary: FFmpeg has nothing to warn about on an ordinary M4A.
TEST(AudioConverter, M4aConversionsLogNoFFmpegWarning)
{
    testsupport::TempDir dir;
    const QString input = testsupport::makeAudioFile(
        dir.file(QStringLiteral("in.wav")), source(AudioContainer::Wav, 48000, 2, 16));
    // Covers AAC at its defaults, ALAC, and HE-AAC at 48 kHz and 64 kb/s, the three codecs an M4A
    // output can hold here.
    const AudioSettings codecs[] = { settings(AC::aac), settings(AC::alac),
        settings(AC::heAac, SR::rate48000, std::nullopt, AudioBitrate::kbps64) };
    int index = 0;
    for (const AudioSettings& chosen : codecs) {
        const QString output = dir.file(QStringLiteral("out%1.m4a").arg(index++));
        // Clearing before each codec ties any collected line to this conversion; no handler is
        // installed at this point.
        ffmpegLines.clear();
        // The handler is installed only around the conversion, and the previous one is restored
        // before any assertion, so gtest output and later tests log as usual.
        const QtMessageHandler previous = qInstallMessageHandler(keepFFmpegLines);
        AudioConverter converter;
        const std::exception_ptr failure
            = audiotest::convert(converter, input, output, AudioFormat::m4a, chosen);
        qInstallMessageHandler(previous);
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_TRUE(ffmpegLines.isEmpty()) << ffmpegLines.join('\n').toStdString();
    }
}

} // namespace
