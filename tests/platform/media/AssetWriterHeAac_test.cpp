/*
 * Checks that AssetWriter writes HE-AAC and HE-AAC v2 audio that FFmpeg probes and decodes back
 * with the requested profile, sample rate, channel count, length and level. twoTones generates the
 * signal and writeTones feeds it to the writer in uneven chunks. The finished file is then read
 * through the testsupport probe and decode helpers. FFmpegComplaints is installed only around that
 * reading, so warnings that FFmpeg's decoder logs instead of failing still fail the test. The
 * fixed tests cover four more cases: priming trimmed so a silent lead keeps its length, mono v2
 * falling back to HE-AAC, six channels mixed down, and refused settings.
 */
#include "platform/foundation/Console.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioEncoderInput.h"

#include "WriterTestMedia.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace platform::media;
using namespace writertest;

namespace
{

// Every warning and error FFmpeg logs while it lives (the decoder reports
// bitstream trouble there rather than by failing).
class FFmpegComplaints
{
public:
    // The list is process-wide and emptied here, and the callback is global, so only one instance
    // should be alive at a time.
    FFmpegComplaints()
    {
        complaints().clear();
        av_log_set_callback(&record);
    }
    // Puts FFmpeg's default logger back; the collected lines are left as they are.
    ~FFmpegComplaints() { av_log_set_callback(&av_log_default_callback); }
    const QStringList& lines() const { return complaints(); }

private:
    // A function-local static, because record is a plain function pointer with no object through
    // which to reach member data.
    static QStringList& complaints()
    {
        static QStringList lines;
        return lines;
    }
    // FFmpeg's levels grow less severe as their numbers rise, so anything above AV_LOG_WARNING
    // (info, verbose, debug) is dropped. vsnprintf cuts a longer message to 511 bytes, and
    // trimmed() removes the trailing newline FFmpeg usually adds.
    static void record(void*, int level, const char* format, va_list arguments)
    {
        if (level > AV_LOG_WARNING)
            return;
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        complaints().append(QString::fromUtf8(text).trimmed());
    }
};

// A 440 Hz tone for the AAC core and a 9 kHz one for SBR to recreate, in
// the left channel; the right one (if any) has them in other proportions, so
// that parametric stereo has a difference to carry. The first `silence`
// frames are silent.
SampleBuffer twoTones(int rate, int channels, int64_t start, int frames, int64_t silence = 0)
{
    // Float32 samples are interleaved, so one frame takes channels × 4 bytes, e.g. 8 bytes for
    // stereo.
    const AudioBufferFormat format { rate, channels, SampleFormat::Float32, 0 };
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * format.bytesPerFrame());
    auto* out = reinterpret_cast<float*>(bytes.data());
    for (int i = 0; i < frames; ++i) {
        const int64_t n = start + i;
        // Time comes from the absolute frame index, so consecutive chunks continue each sine's
        // phase without a jump; e.g. start 3000 at 48000 Hz gives t = 0.0625 s for the chunk's
        // first frame.
        const double t = static_cast<double>(n) / rate;
        const double low = std::sin(2.0 * std::numbers::pi * 440.0 * t);
        const double high = std::sin(2.0 * std::numbers::pi * 9000.0 * t);
        // The silence limit is also compared with the absolute index, so it holds across chunk
        // boundaries.
        const double on = n < silence ? 0.0 : 1.0;
        for (int c = 0; c < channels; ++c) {
            // Channel 0 gets one mix and every other channel, up to all six in the surround test,
            // gets the second mix.
            const double value = c == 0 ? 0.4 * low + 0.1 * high : 0.2 * low + 0.2 * high;
            out[static_cast<size_t>(i) * channels + c] = static_cast<float>(on * value);
        }
    }
    // The buffer is stamped with its first frame's time in units of 1/rate.
    return SampleBuffer::audio(format, std::move(bytes), MediaTime(start, rate));
}

// Channel 0 gives sqrt(0.085) ≈ 0.292, and every other channel gives 0.2, matching the mixes
// twoTones writes.
double inputRms(int channel)
{
    // Mean square of a·sin + b·sin at different frequencies: (a² + b²) / 2.
    return channel == 0 ? std::sqrt((0.16 + 0.01) / 2) : std::sqrt((0.04 + 0.04) / 2);
}

// Leaving bitRate empty lets the writer pick its default rate.
AudioOutputSettings heAac(AudioCodec codec, int rate, int channels, std::optional<int64_t> bitRate)
{
    AudioOutputSettings settings;
    settings.codec = codec;
    settings.sampleRate = rate;
    settings.channels = channels;
    settings.bitRate = bitRate;
    return settings;
}

// Feeds `frames` frames in uneven buffers (as a reader hands them over) and
// finishes the file.
std::unique_ptr<AssetWriter> writeTones(const QString& path, const AudioOutputSettings& settings,
    int64_t frames, int64_t silence = 0, AssetFileType type = AssetFileType::appleM4A)
{
    // The writer is returned even when a step fails, so the caller can read its status and error.
    auto writer = AssetWriter::create(path, type);
    AudioEncoderInput* input = writer->addInput(settings);
    if (!writer->startWriting())
        return writer;
    writer->startSession(MediaTime::zero());
    // With chunks cycling through these sizes, 44100 frames go as five full cycles of 7614 frames
    // (38070), then 3000, 517, and 2513 clipped from 4096.
    const int chunks[] = { 3000, 517, 4096, 1 };
    int64_t start = 0;
    for (int i = 0; start < frames; ++i) {
        const int n = static_cast<int>(std::min<int64_t>(chunks[i % 4], frames - start));
        if (!input->append(twoTones(settings.sampleRate, settings.channels, start, n, silence)))
            return writer;
        start += n;
    }
    // The input is marked finished before finishWriting so that the encoder is told the stream has
    // ended.
    input->markAsFinished();
    writer->finishWriting();
    return writer;
}

struct HeAacCase {
    const char* name;
    AudioOutputSettings settings;
    int64_t frames;
    // Compared with the profile name the probe reports.
    const char* profileName; // as FFmpeg names it
    AssetFileType type = AssetFileType::appleM4A;
};

// gtest prints a case in failure messages with this, showing its name rather than raw bytes.
void PrintTo(const HeAacCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeAacFiles : public ::testing::TestWithParam<HeAacCase>
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

// Lengths that are no whole number of packets, so the end trim shows.
const HeAacCase kHeAacCases[] = {
    { "HeAacStereo48k64", heAac(AudioCodec::heAac, 48000, 2, 64000), 48000 + 777, "HE-AAC" },
    { "HeAacStereo44k24", heAac(AudioCodec::heAac, 44100, 2, 24000), 44100, "HE-AAC" },
    { "HeAacStereo44k256", heAac(AudioCodec::heAac, 44100, 2, 256000), 30001, "HE-AAC" },
    { "HeAacMono48k48", heAac(AudioCodec::heAac, 48000, 1, 48000), 40000, "HE-AAC" },
    { "HeAacMono44kDefaultRate", heAac(AudioCodec::heAac, 44100, 1, {}), 22050, "HE-AAC" },
    { "HeAacV2Stereo48k24", heAac(AudioCodec::heAacV2, 48000, 2, 24000), 72000, "HE-AACv2" },
    { "HeAacV2Stereo44k16", heAac(AudioCodec::heAacV2, 44100, 2, 16000), 50000, "HE-AACv2" },
    { "HeAacV2Stereo48k192", heAac(AudioCodec::heAacV2, 48000, 2, 192000), 2048 * 20, "HE-AACv2" },
    { "HeAacV2Stereo44kDefaultRate", heAac(AudioCodec::heAacV2, 44100, 2, {}), 33333, "HE-AACv2" },
    { "HeAacInMp4", heAac(AudioCodec::heAac, 48000, 2, 32000), 30000, "HE-AAC",
        AssetFileType::mpeg4 },
    { "HeAacV2InMov", heAac(AudioCodec::heAacV2, 48000, 2, 32000), 30000, "HE-AACv2",
        AssetFileType::quickTimeMovie },
};

TEST_P(HeAacFiles, DecodeBackWithTheProfileFormatAndLengthOfTheInput)
{
    const HeAacCase& c = GetParam();
    // The file extension comes from muxerName, so each container type writes a file it recognises.
    const QString path = dir.file(QStringLiteral("out.") + QLatin1String(muxerName(c.type)));
    const auto writer = writeTones(path, c.settings, c.frames, 0, c.type);
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed)
        << (writer->error() ? writer->error()->description.toStdString() : "");

    // Created after writing, so it counts only what FFmpeg logs while probing and decoding the
    // result.
    const FFmpegComplaints complaints;
    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok()) << probed.error.toStdString();
    ASSERT_EQ(probed.streams.size(), 1u);
    const testsupport::ProbedStream& stream = probed.streams[0];
    EXPECT_EQ(stream.codecName, QStringLiteral("aac"));
    EXPECT_EQ(stream.profileName, QLatin1String(c.profileName));
    EXPECT_EQ(stream.sampleRate, c.settings.sampleRate);
    EXPECT_EQ(stream.channels, c.settings.channels);
    // The edit list ends the track with the last sample fed, to the
    // millisecond the movie header counts in (rounded either way).
    const double seconds = static_cast<double>(c.frames) / c.settings.sampleRate;
    // For example 48777 frames at 48000 Hz is 1.0161875 s. The header keeps whole milliseconds, so
    // 0.0015 covers the rounding plus margin.
    EXPECT_NEAR(stream.duration, seconds, 0.0015);
    EXPECT_NEAR(probed.duration, seconds, 0.0015);

    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_TRUE(complaints.lines().isEmpty()) << complaints.lines().join('\n').toStdString();
    EXPECT_EQ(decoded.sampleRate, c.settings.sampleRate);
    ASSERT_EQ(decoded.channels, c.settings.channels);
    // Priming skipped; FFmpeg's decoder may still give the rest of the last
    // packet, never more.
    EXPECT_GE(decoded.frames(), c.frames);
    // The bound is one HE-AAC frame of 2048 output samples, the most a decoder can add from the
    // tail of the last packet.
    EXPECT_LT(decoded.frames(), c.frames + 2048);
    // The sound is there at about its level (fidelity at the lowest rates
    // is the encoder's own tests' business).
    for (int ch = 0; ch < decoded.channels; ++ch) {
        // Within ±3 dB means the decoded RMS lies within about a factor of 1.41 of the input's.
        const double levelDb = 20 * std::log10(decoded.rms(ch) / inputRms(ch));
        EXPECT_NEAR(levelDb, 0.0, 3.0) << "channel " << ch;
    }
}

// The name generator makes each case appear under its name field.
INSTANTIATE_TEST_SUITE_P(AssetWriter, HeAacFiles, ::testing::ValuesIn(kHeAacCases),
    [](const auto& info) { return std::string(info.param.name); });

class AssetWriterHeAac : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

// First frame whose magnitude passes `threshold` in channel 0.
int64_t onset(const testsupport::DecodedAudio& audio, float threshold)
{
    // Samples are interleaved, so channel 0 of frame i sits at index i × channels.
    for (int64_t i = 0; i < audio.frames(); ++i) {
        if (std::fabs(audio.samples[static_cast<size_t>(i * audio.channels)]) > threshold)
            return i;
    }
    // -1 when no sample ever passes the threshold.
    return -1;
}

TEST_F(AssetWriterHeAac, PrimingIsSkippedSoTheSoundStartsWhereItDidInTheInput)
{
    for (const AudioCodec codec : { AudioCodec::heAac, AudioCodec::heAacV2 }) {
        // The codec's integer value makes the file name differ per codec.
        const QString path = dir.file(QStringLiteral("onset-%1.m4a").arg(int(codec)));
        // That is 20000 / 48000 ≈ 0.417 s of silence before the tones.
        const int64_t silence = 20000;
        const auto writer = writeTones(path, heAac(codec, 48000, 2, {}), 48000, silence);
        ASSERT_EQ(writer->status(), AssetWriter::Status::completed);
        const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
        ASSERT_TRUE(decoded.ok());
        // The core's transform may smear the attack a little ahead of time.
        EXPECT_NEAR(double(onset(decoded, 0.1f)), double(silence), 256.0)
            << displayName(codec).toStdString();
    }
}

TEST_F(AssetWriterHeAac, MonoInputForHeAacV2IsWrittenAsHeAacAndSaysSo)
{
    const QString path = dir.file(QStringLiteral("mono.m4a"));
    const platform::foundation::Console::Capture console;
    // HE-AAC v2 asked for with one channel.
    const auto writer = writeTones(path, heAac(AudioCodec::heAacV2, 48000, 1, 32000), 24000);
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed);
    EXPECT_TRUE(console.contains(
        QStringLiteral("⚠️ HE-AAC v2 needs stereo input; encoding the mono input as HE-AAC")))
        << console.lines().join('\n').toStdString();

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok());
    EXPECT_EQ(probed.streams.at(0).profileName, QStringLiteral("HE-AAC"));
    EXPECT_EQ(probed.streams.at(0).channels, 1);
    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.channels, 1);
    // About 24000 frames are expected back, give or take one 2048-sample frame.
    EXPECT_NEAR(double(decoded.frames()), 24000.0, 2048.0);
}

TEST_F(AssetWriterHeAac, SurroundInputIsMixedDownToTheStereoTheStreamCarries)
{
    const QString path = dir.file(QStringLiteral("down.m4a"));
    auto writer = AssetWriter::create(path, AssetFileType::appleM4A);
    AudioEncoderInput* input = writer->addInput(heAac(AudioCodec::heAacV2, 48000, 2, 32000));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    // Six chunks of 4000 six-channel frames make 24000 frames.
    for (int64_t start = 0; start < 24000; start += 4000)
        ASSERT_TRUE(input->append(twoTones(48000, 6, start, 4000)));
    ASSERT_TRUE(writer->finishWriting()) << writer->error()->description.toStdString();

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok());
    EXPECT_EQ(probed.streams.at(0).profileName, QStringLiteral("HE-AACv2"));
    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.channels, 2);
    // The inputs carry about 0.29 and 0.2 RMS, so both stereo channels staying above 0.1 shows the
    // mixdown kept sound in each.
    EXPECT_GT(decoded.rms(0), 0.1);
    EXPECT_GT(decoded.rms(1), 0.1);
}

struct RefusedHeAac {
    AudioOutputSettings settings;
    const char* words; // what the error says
};

TEST_F(AssetWriterHeAac, WhatTheEncoderCannotCodeIsRefusedBeforeAnyFileExists)
{
    // Each entry pairs settings the encoder refuses with words its error message must contain.
    const RefusedHeAac refused[] = {
        { heAac(AudioCodec::heAac, 48000, 6, 128000), "mono and stereo input only, not 6" },
        { heAac(AudioCodec::heAacV2, 48000, 3, 32000), "mono and stereo input only, not 3" },
        { heAac(AudioCodec::heAac, 8000, 2, 32000), "sample rate of 8000 Hz" },
        { heAac(AudioCodec::heAacV2, 96000, 2, 32000), "up to 48000 Hz, not 96000 Hz" },
        { heAac(AudioCodec::heAac, 48000, 2, -5), "Invalid HE-AAC bit rate -5" },
    };
    for (const RefusedHeAac& c : refused) {
        // The same path serves every entry, because a refused writer is expected to leave no file
        // behind.
        const QString path = dir.file(QStringLiteral("refused.m4a"));
        auto writer = AssetWriter::create(path, AssetFileType::appleM4A);
        // The query and the add are both checked; if addInput does not throw MediaException, the
        // case is recorded as a failure.
        EXPECT_FALSE(writer->canAddInput(c.settings)) << c.words;
        try {
            writer->addInput(c.settings);
            ADD_FAILURE() << "added: " << c.words;
        } catch (const MediaException& error) {
            EXPECT_TRUE(error.error().description.contains(QLatin1String(c.words)))
                << error.error().description.toStdString();
        }
        // With its only input refused, the writer has nothing to write and cannot start.
        EXPECT_FALSE(writer->startWriting());
        EXPECT_FALSE(fileExists(path)) << c.words;
    }
}

TEST_F(AssetWriterHeAac, ANinetySixKilohertzHeAacStreamDecodes)
{
    const QString path = dir.file(QStringLiteral("96k.m4a"));
    // 96 kHz lies outside the 8000 to 48000 Hz range refused for v2 above; this case shows plain
    // HE-AAC takes it.
    const auto writer = writeTones(path, heAac(AudioCodec::heAac, 96000, 2, 64000), 50000);
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed)
        << (writer->error() ? writer->error()->description.toStdString() : "");
    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.sampleRate, 96000);
    EXPECT_GE(decoded.frames(), 50000);
    EXPECT_LT(decoded.frames(), 50000 + 2048);
}

} // namespace
