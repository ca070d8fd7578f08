/*
 * Tests that an AssetReader with one audio track output reads fixture files built on disk. It
 * checks conversion to the requested sample format, rate and channel count, and how the reader
 * reports completion, failure, cancellation and files cut short. readAudio opens the asset,
 * attaches an output to the first audio track and starts reading. It then drains buffers until
 * copyNextSampleBuffer returns nothing, collecting frame count, peak level, format and timing
 * continuity, plus the reader's final status, error and cutShort. Outputs must be added before
 * startReading, and a reader starts only once.
 */
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AudioTrackDecoder.h"

#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>

using namespace platform::media;
using namespace testsupport;

namespace
{

// Totals from one full read: format is taken from the last valid buffer, and timesContiguous turns
// false once any buffer starts somewhere other than where the previous one ended.
struct ReadResult {
    int64_t frames = 0;
    int invalidBuffers = 0;
    float peak = 0;
    bool timesContiguous = true;
    AudioBufferFormat format;
    AssetReaderStatus status = AssetReaderStatus::Unknown;
    std::optional<MediaError> error;
    std::optional<CutShortSource> cutShort;
};

// The buffer's bytes are read as interleaved Int16 or, for every other format, as float, so index
// counts samples across channels: frame f, channel c is f * channels + c. Int16 is scaled by
// 1/32768, so -32768 maps to -1.0 and 16384 to 0.5.
float sampleAt(const SampleBuffer& buffer, int index)
{
    if (buffer.audioFormat().sampleFormat == SampleFormat::Int16)
        return reinterpret_cast<const int16_t*>(buffer.data())[index] / 32768.0f;
    return reinterpret_cast<const float*>(buffer.data())[index];
}

// Always reads the first audio track; settings left at their defaults ask for whatever
// AudioReadSettings defaults to.
ReadResult readAudio(const QString& path, const AudioReadSettings& settings = {})
{
    const auto asset = Asset::open(path);
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::audio(*asset->firstTrack(TrackKind::Audio), settings);
    reader.addOutput(output);
    ReadResult result;
    // When the reader refuses to start, nothing is read: frames stay 0 and cutShort stays empty.
    if (!reader.startReading()) {
        result.status = reader.status();
        result.error = reader.error();
        return result;
    }
    EXPECT_EQ(reader.status(), AssetReaderStatus::Reading);
    MediaTime expectedTime;
    while (std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer()) {
        // Invalid buffers are counted but skipped, so they neither move the expected time nor feed
        // the peak.
        if (!buffer->isValid()) {
            ++result.invalidBuffers;
            continue;
        }
        result.format = buffer->audioFormat();
        // expectedTime is invalid before the first valid buffer, so the first start is never
        // checked; a buffer at 0 lasting 1024/48000 s makes the next one expected at 1024/48000.
        if (expectedTime.isValid() && buffer->presentationTime() != expectedTime)
            result.timesContiguous = false;
        expectedTime = buffer->presentationTime() + buffer->duration();
        // Samples across all channels, e.g. 1024 stereo frames give 2048 values scanned for the
        // peak.
        const int samples = buffer->frameCount() * buffer->audioFormat().channels;
        for (int i = 0; i < samples; ++i)
            result.peak = std::max(result.peak, std::fabs(sampleAt(*buffer, i)));
        result.frames += buffer->frameCount();
    }
    // Status, error and cutShort are read only after the output is drained, and the output must
    // report the same status as its reader.
    result.status = reader.status();
    result.error = reader.error();
    result.cutShort = reader.cutShort();
    EXPECT_EQ(output->status(), result.status);
    return result;
}

// One parameterised case: the source fixture's container, rate and channels, the settings asked
// for, and the rate and channels expected back. frameTolerance is how far the frame count may
// stray from 0.5 s at the expected rate. expectedPeak defaults to the fixture's 0.5 amplitude.
struct ReadCase {
    const char* name;
    AudioContainer container;
    int sourceRate;
    int sourceChannels;
    AudioReadSettings settings;
    int expectedRate;
    int expectedChannels;
    int64_t frameTolerance;
    float expectedPeak = 0.5f;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class AssetReaderAudio : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(AssetReaderAudio, ReadsEverySampleAtTheRequestedFormat)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    AudioFixtureOptions options;
    options.container = c.container;
    options.sampleRate = c.sourceRate;
    options.channels = c.sourceChannels;
    options.durationSeconds = 0.5;
    options.amplitude = 0.5;
    // Each case writes a 0.5 s fixture at amplitude 0.5, so the expected frame count is half the
    // output rate, e.g. 22050 Hz gives 11025 frames, ±2 for the resampled cases.
    const ReadResult result
        = readAudio(makeAudioFile(dir.file(QString(c.name) + ".audio"), options), c.settings);

    EXPECT_EQ(result.status, AssetReaderStatus::Completed);
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(result.invalidBuffers, 0);
    EXPECT_EQ(result.format.sampleRate, c.expectedRate);
    EXPECT_EQ(result.format.channels, c.expectedChannels);
    // The sample format must be exactly the one asked for; cases passing {} expect the default
    // settings' format.
    EXPECT_EQ(result.format.sampleFormat, c.settings.sampleFormat);
    EXPECT_NEAR(double(result.frames), 0.5 * c.expectedRate, double(c.frameTolerance));
    EXPECT_NEAR(result.peak, c.expectedPeak, 0.03) << "mono keeps its level; a downmix adds up";
    EXPECT_TRUE(result.timesContiguous);
}

INSTANTIATE_TEST_SUITE_P(Formats, AssetReaderAudio,
    ::testing::Values(ReadCase { "wav_float", AudioContainer::Wav, 48000, 2, {}, 48000, 2, 0 },
        ReadCase {
            "wav_int16", AudioContainer::Wav, 44100, 2, { SampleFormat::Int16 }, 44100, 2, 0 },
        ReadCase { "aiff_resampled", AudioContainer::Aiff, 44100, 2,
            { SampleFormat::Float32, 48000 }, 48000, 2, 2 },
        ReadCase { "caf_down", AudioContainer::Caf, 96000, 1, { SampleFormat::Int16, 22050 }, 22050,
            1, 2 },
        ReadCase { "flac_mono_to_stereo", AudioContainer::Flac, 48000, 1,
            { SampleFormat::Float32, 0, 2 }, 48000, 2, 0 },
        ReadCase { "m4a_aac", AudioContainer::M4a, 44100, 2, {}, 44100, 2, 0 },
        // 7.1 to 5.1 folds each side channel into its back channel.
        ReadCase { "eight_to_six", AudioContainer::Wav, 48000, 8, { SampleFormat::Float32, 0, 6 },
            48000, 6, 0, 0.5f * (1.0f + float(M_SQRT1_2)) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssetReaderAudioFile, AudioOfAVideoAndFilesWithACover)
{
    TempDir dir;
    VideoFixtureOptions video;
    video.withAudio = true;
    video.durationSeconds = 0.4;
    // 0.4 s of sound, which the test expects to come back as exactly 19200 frames, i.e. 0.4 ×
    // 48000.
    const ReadResult fromVideo = readAudio(makeVideoFile(dir.file("v.mp4"), video));
    EXPECT_EQ(fromVideo.status, AssetReaderStatus::Completed);
    EXPECT_EQ(fromVideo.frames, 19200) << "the encoder's padding after the declared end is dropped";

    AudioFixtureOptions covered;
    covered.container = AudioContainer::M4a;
    covered.coverPicture = true;
    const ReadResult withCover = readAudio(makeAudioFile(dir.file("c.m4a"), covered));
    EXPECT_EQ(withCover.status, AssetReaderStatus::Completed);
    // The cover picture must not stop the audio track from reading to completion; the default
    // fixture yields exactly 24000 frames.
    EXPECT_EQ(withCover.frames, 24000);
}

// A file cut short of the data its header or index declares (a recording cut
// off, a partial download) is read as far as it goes and completes; the
// reader says it was cut and how much it held.
TEST(AssetReaderAudioFile, TruncatedFilesAreReadAsFarAsTheyGoAndSaySo)
{
    TempDir dir;
    struct Case {
        const char* name;
        AudioContainer container;
    };
    // Each container holds 1 s of noise written with fastStart and is then cut to 0.6 of its size.
    for (const Case& c : { Case { "cut.wav", AudioContainer::Wav },
             Case { "cut.aiff", AudioContainer::Aiff }, Case { "cut.caf", AudioContainer::Caf },
             Case { "cut.flac", AudioContainer::Flac }, Case { "cut.m4a", AudioContainer::M4a } }) {
        SCOPED_TRACE(c.name);
        AudioFixtureOptions options;
        options.container = c.container;
        options.signal = Signal::Noise;
        options.durationSeconds = 1.0;
        options.fastStart = true;
        const QString path = makeAudioFile(dir.file(c.name), options);
        truncateFileToFraction(path, 0.6);
        const ReadResult result = readAudio(path);
        EXPECT_EQ(result.status, AssetReaderStatus::Completed);
        EXPECT_FALSE(result.error.has_value());
        // Most of the 0.6 of the file that is left, never the whole second.
        EXPECT_GT(result.frames, 48000 * 4 / 10);
        EXPECT_LT(result.frames, 48000 * 7 / 10);
        ASSERT_TRUE(result.cutShort.has_value());
        EXPECT_TRUE(result.cutShort->description.contains(
            QStringLiteral("The file “%1” ends before the end of its media data (").arg(c.name)))
            << result.cutShort->description.toStdString();
        // The frame the cut went through counts as read, though it may not decode.
        EXPECT_NEAR(result.cutShort->secondsRead, double(result.frames) / 48000, 0.1);
    }
}

// A recorder or a pipe writes the header before it knows the data's size and
// leaves the size open: the data runs to the end of the file. Such a file is
// read whole and is not said to be cut, unless it ends inside a sample frame.
TEST(AssetReaderAudioFile, DataOfAnOpenSizeIsReadToTheEndOfTheFile)
{
    // dataSize goes into the data chunk's size field and outerSize, when set, into the enclosing
    // RIFF or FORM size; bytesCut is how many bytes are then removed.
    struct Case {
        const char* name;
        AudioContainer container;
        uint64_t dataSize;
        std::optional<uint64_t> outerSize;
        int64_t bytesCut; // from the end of the file
    };
    const Case cases[] = {
        { "WAV with RIFF and data sizes all ones", AudioContainer::Wav, 0xFFFFFFFFu, 0xFFFFFFFFu,
            0 },
        { "WAV with data size 0", AudioContainer::Wav, 0, std::nullopt, 0 },
        { "CAF with data size -1", AudioContainer::Caf, UINT64_MAX, std::nullopt, 0 },
        { "AIFF with FORM and SSND sizes all ones", AudioContainer::Aiff, 0xFFFFFFFFu,
            0xFFFFFFFFu, 0 },
        { "WAV with sizes all ones, cut inside a sample frame", AudioContainer::Wav, 0xFFFFFFFFu,
            0xFFFFFFFFu, 3 },
        { "WAV with data size 0, cut inside a sample frame", AudioContainer::Wav, 0, std::nullopt,
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        AudioFixtureOptions options;
        options.container = c.container;
        options.signal = Signal::Noise;
        options.durationSeconds = 1.0; // 46.875 reads of 4096 bytes: the last one short
        const QString path = makeAudioFile(dir.file(QStringLiteral("streamed.audio")), options);
        // Rewrites the header's size fields to the case's values before any cut.
        leaveDataSizeOpen(path, c.dataSize, c.outerSize);
        if (c.bytesCut > 0)
            truncateFile(path, QFileInfo(path).size() - c.bytesCut);
        const ReadResult result = readAudio(path);
        EXPECT_EQ(result.status, AssetReaderStatus::Completed);
        EXPECT_FALSE(result.error.has_value());
        // Uncut files must give all 48000 frames with no cutShort; a cut of 1 or 3 bytes ends
        // inside the last sample frame, which is dropped, leaving 47999.
        if (c.bytesCut == 0) {
            EXPECT_EQ(result.frames, 48000);
            // gtest builds this message only when the expectation fails, and that happens only
            // when cutShort holds a value.
            EXPECT_FALSE(result.cutShort.has_value()) << result.cutShort->description.toStdString();
        } else {
            EXPECT_EQ(result.frames, 47999);
            ASSERT_TRUE(result.cutShort.has_value());
            EXPECT_TRUE(result.cutShort->description.endsWith(
                QStringLiteral("ends before the end of its media data (its last packet is cut "
                               "off).")))
                << result.cutShort->description.toStdString();
        }
    }
}

TEST(AssetReaderAudioFile, FileCutByAFewBytesIsStillNoticed)
{
    TempDir dir;
    const QString path = makeAudioFile(dir.file("short.wav"));
    // Removing just 10 bytes from a default WAV must still set cutShort, while reading still
    // completes.
    truncateFile(path, QFileInfo(path).size() - 10);
    const ReadResult result = readAudio(path);
    EXPECT_EQ(result.status, AssetReaderStatus::Completed);
    EXPECT_TRUE(result.cutShort.has_value());
}

// Cut before the first byte of its media data, a file holds nothing to read.
TEST(AssetReaderAudioFile, FileCutBeforeItsMediaDataFails)
{
    TempDir dir;
    AudioFixtureOptions options;
    options.durationSeconds = 1.0;
    const QString path = makeAudioFile(dir.file("header.wav"), options);
    // Removes 192000 bytes from the end of a 1 s file, which the test expects to reach back before
    // the media data. startReading then fails with invalidSourceMedia, and no cutShort is
    // reported.
    truncateFile(path, QFileInfo(path).size() - 48000 * 4);
    const ReadResult result = readAudio(path);
    EXPECT_EQ(result.status, AssetReaderStatus::Failed);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, MediaErrorCode::invalidSourceMedia);
    EXPECT_TRUE(result.error->description.contains("ends before"));
    EXPECT_FALSE(result.cutShort.has_value());
}

TEST(AssetReaderAudioFile, UnknownCodecFailsToStartWithDecoderNotFound)
{
    TempDir dir;
    // readAudio returns early here because startReading fails, so only status and error are
    // checked.
    const ReadResult result = readAudio(makeUnknownCodecWav(dir.file("odd.wav")));
    EXPECT_EQ(result.status, AssetReaderStatus::Failed);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, MediaErrorCode::decoderNotFound);
    EXPECT_EQ(result.error->domain, kMediaErrorDomain);
}

TEST(AssetReaderAudioFile, CancelStopsTheBuffers)
{
    TempDir dir;
    AudioFixtureOptions options;
    options.durationSeconds = 2.0;
    const auto asset = Asset::open(makeAudioFile(dir.file("long.wav"), options));
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::audio(*asset->firstTrack(TrackKind::Audio));
    reader.addOutput(output);
    // One buffer is taken before cancelling, so the cancel happens mid-read.
    ASSERT_TRUE(reader.startReading());
    ASSERT_TRUE(output->copyNextSampleBuffer().has_value());
    reader.cancelReading();
    EXPECT_EQ(reader.status(), AssetReaderStatus::Cancelled);
    // After cancelReading, both the reader and its output report Cancelled, no more buffers come,
    // and cancelling sets no error.
    EXPECT_FALSE(output->copyNextSampleBuffer().has_value());
    EXPECT_EQ(output->status(), AssetReaderStatus::Cancelled);
    EXPECT_FALSE(reader.error().has_value());
}

TEST(AssetReaderAudioFile, OutputsAreAddedOncePerTrackBeforeReading)
{
    TempDir dir;
    const auto asset = Asset::open(makeAudioFile(dir.file("a.wav")));
    const AssetTrack track = *asset->firstTrack(TrackKind::Audio);
    AssetReader reader(asset);
    auto first = AssetReaderTrackOutput::audio(track);
    EXPECT_TRUE(reader.canAddOutput(*first));
    reader.addOutput(first);
    auto second = AssetReaderTrackOutput::audio(track);
    EXPECT_FALSE(reader.canAddOutput(*second));
    EXPECT_THROW(reader.addOutput(second), std::logic_error);
    // Asking for a video output on an audio track throws std::invalid_argument; a second
    // startReading returns false.
    EXPECT_THROW(AssetReaderTrackOutput::video(track), std::invalid_argument);
    ASSERT_TRUE(reader.startReading());
    EXPECT_FALSE(reader.startReading());
}

TEST(AssetReaderAudioFile, OutputOutlivingItsReaderIsSafe)
{
    TempDir dir;
    const auto asset = Asset::open(makeAudioFile(dir.file("a.wav")));
    // The output is held by shared_ptr, so it outlives the reader, which is destroyed while
    // started but not drained.
    std::shared_ptr<AssetReaderOutput> output;
    {
        AssetReader reader(asset);
        output = AssetReaderTrackOutput::audio(*asset->firstTrack(TrackKind::Audio));
        reader.addOutput(output);
        ASSERT_TRUE(reader.startReading());
    }
    // The orphaned output yields nothing and reports Cancelled.
    EXPECT_FALSE(output->copyNextSampleBuffer().has_value());
    EXPECT_EQ(output->status(), AssetReaderStatus::Cancelled);
}

// The short readers of a segmented level measurement open the file from its
// header alone: from a place in the middle, they hand out the very samples
// and times a fully probing reader does, in every PCM container we read.
TEST(AssetReaderAudioFile, AReaderOpenedFromThePcmHeaderReadsWhatAProbingOneReads)
{
    struct Case {
        const char* name;
        AudioContainer container;
        int bitDepth;
        const char* file;
    };
    const Case cases[] = {
        { "16-bit WAV", AudioContainer::Wav, 16, "in.wav" },
        { "24-bit AIFF", AudioContainer::Aiff, 24, "in.aiff" },
        { "float WAV", AudioContainer::Wav, 32, "float.wav" },
        { "24-bit CAF", AudioContainer::Caf, 24, "in.caf" },
    };
    struct Read {
        std::vector<uint8_t> bytes;
        MediaTime firstTime;
        AssetReaderStatus status = AssetReaderStatus::Unknown;
    };
    // Reads one track with the given Opening mode, passing the track to the reader as well, over a
    // range starting at 12345/44100 s and lasting 20000 frames at 44100 Hz. Buffer bytes are
    // concatenated, so the comparison does not depend on where buffers split.
    auto read = [](const std::shared_ptr<const Asset>& asset, AssetReader::Opening opening) {
        const AssetTrack track = *asset->firstTrack(TrackKind::Audio);
        AssetReader reader(asset, opening, &track);
        AudioReadSettings settings;
        settings.sampleFormat = SampleFormat::Float32;
        auto output = AssetReaderTrackOutput::audio(track, settings);
        reader.addOutput(output);
        reader.setTimeRange(MediaTime(12345, 44100), MediaTime(20000, 44100));
        Read result;
        EXPECT_TRUE(reader.startReading());
        while (std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer()) {
            if (!result.firstTime.isValid())
                result.firstTime = buffer->presentationTime();
            result.bytes.insert(
                result.bytes.end(), buffer->data(), buffer->data() + buffer->byteCount());
        }
        result.status = reader.status();
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        AudioFixtureOptions options;
        options.container = c.container;
        options.bitDepth = c.bitDepth;
        options.sampleRate = 44100;
        options.signal = Signal::Noise;
        options.durationSeconds = 1.0;
        const auto asset
            = Asset::open(makeAudioFile(dir.file(QString::fromLatin1(c.file)), options));
        // The same asset is read twice: once fully probed and once opened from the PCM header
        // alone.
        const Read probed = read(asset, AssetReader::Opening::probe);
        const Read fromHeader = read(asset, AssetReader::Opening::pcmHeader);
        EXPECT_EQ(probed.status, AssetReaderStatus::Completed);
        EXPECT_EQ(fromHeader.status, AssetReaderStatus::Completed);
        EXPECT_EQ(probed.firstTime, MediaTime(12345, 44100));
        EXPECT_EQ(fromHeader.firstTime, probed.firstTime);
        // 20000 frames × 2 channels × 4 bytes = 160000 bytes, so the fixture is expected to be
        // stereo.
        EXPECT_EQ(probed.bytes.size(), size_t(20000) * 2 * sizeof(float));
        // Byte-for-byte equality, so samples and first time must both match exactly.
        EXPECT_TRUE(fromHeader.bytes == probed.bytes);
    }
}

} // namespace

// A low rate read at a high one, in many channels, resamples each packet into
// more than a buffer may hold: it comes out in buffers of at most the bound,
// one after another, with every sample there and in place.
TEST(AssetReaderAudioFile, AFrameResampledIntoMoreThanABufferHoldsComesOutInPieces)
{
    TempDir dir;
    AudioFixtureOptions options;
    // 3 s of a 110 Hz tone at only 1000 Hz mono, later read at 192000 Hz.
    options.sampleRate = 1000;
    options.channels = 1;
    options.durationSeconds = 3;
    options.frequency = 110;
    const QString path = makeAudioFile(dir.file(QStringLiteral("low.wav")), options);

    // Each buffer's samples, one channel of them, with its place.
    struct Read {
        std::vector<float> firstChannel;
        size_t largestBuffer = 0;
        bool timesContiguous = true;
        AssetReaderStatus status = AssetReaderStatus::Unknown;
    };
    // Reads the file at 192000 Hz into the given channel count and keeps only channel 0 of each
    // frame, at index frame × channels.
    const auto read = [&](int channels) {
        const auto asset = Asset::open(path);
        AssetReader reader(asset);
        AudioReadSettings settings;
        settings.sampleFormat = SampleFormat::Float32;
        settings.sampleRate = 192000;
        settings.channelCount = channels;
        auto output = AssetReaderTrackOutput::audio(*asset->firstTrack(TrackKind::Audio), settings);
        reader.addOutput(output);
        Read result;
        EXPECT_TRUE(reader.startReading());
        MediaTime expectedTime;
        while (std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer()) {
            if (!buffer->isValid())
                continue;
            if (expectedTime.isValid() && buffer->presentationTime() != expectedTime)
                result.timesContiguous = false;
            expectedTime = buffer->presentationTime() + buffer->duration();
            result.largestBuffer = std::max(result.largestBuffer, buffer->byteCount());
            for (int frame = 0; frame < buffer->frameCount(); ++frame)
                result.firstChannel.push_back(sampleAt(*buffer, frame * channels));
        }
        result.status = reader.status();
        return result;
    };

    // 2,048 frames a packet, resampled 192-fold into 8 channels of floats:
    // 12 MiB, three times the bound.
    const Read pieces = read(8);
    // The mono read serves as the reference: the same resampling, but with buffers small enough to
    // need no splitting.
    const Read whole = read(1);
    EXPECT_EQ(pieces.status, AssetReaderStatus::Completed);
    EXPECT_TRUE(pieces.timesContiguous);
    EXPECT_LE(pieces.largestBuffer, AudioTrackDecoder::maxBufferBytes);
    // The largest buffer must come near the bound without passing it, which shows the output was
    // split into full pieces.
    EXPECT_GT(pieces.largestBuffer, AudioTrackDecoder::maxBufferBytes / 2);
    // Mono is spread on the front left as it is: the same samples.
    EXPECT_EQ(pieces.firstChannel.size(), size_t(3 * 192000));
    ASSERT_EQ(pieces.firstChannel.size(), whole.firstChannel.size());
    EXPECT_EQ(pieces.firstChannel, whole.firstChannel);
}
