// The level measurements of a PCM track read in segments at once: merged in
// order, they give the measurement of one pass over the same samples.

#include "AudioConverterTestSupport.h"
#include "LevelTestSignals.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "ConversionEngine/levels/LevelAnalysisPool.h"
#include "ConversionEngine/levels/SegmentedLevelAnalysis.h"
#include "platform/media/Asset.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace
{

using namespace ConversionEngine;
using LevelTestSignals::sequence;
using LevelTestSignals::silence;
using LevelTestSignals::tone;
namespace Segmented = ConversionEngine::SegmentedLevelAnalysis;

// Short segments, so that seconds of sound make several of them.
constexpr double kShortSegmentSeconds = 0.7;

struct Opened {
    std::shared_ptr<const platform::media::Asset> asset;
    platform::media::AssetTrack track;
};

Opened open(const QString& path)
{
    auto asset = platform::media::Asset::open(path);
    return { asset, *asset->firstTrack(platform::media::TrackKind::Audio) };
}

IntegratedLoudnessAnalyzer::Result onePass(
    const std::vector<float>& samples, int rate, int channels)
{
    IntegratedLoudnessAnalyzer analyzer(rate, channels);
    analyzer.addFrames(samples.data(), samples.size() / size_t(channels));
    return analyzer.result();
}

void expectSameLoudness(const IntegratedLoudnessAnalyzer::Result& segmented,
    const IntegratedLoudnessAnalyzer::Result& one)
{
    EXPECT_NEAR(segmented.integratedLUFS, one.integratedLUFS, 0.01);
    EXPECT_NEAR(segmented.ungatedLUFS, one.ungatedLUFS, 0.01);
    EXPECT_NEAR(segmented.effectiveGateLUFS, one.effectiveGateLUFS, 0.01);
    EXPECT_NEAR(segmented.truePeakDBTP, one.truePeakDBTP, 0.01);
    EXPECT_EQ(segmented.blockCount, one.blockCount);
    EXPECT_EQ(segmented.gatedBlockCount, one.gatedBlockCount);
}

// The measurements as on a machine of four cores, whatever this one has, so
// that the segments are measured at once even on one core; the cases of a
// single core say so.
class SegmentedLevelAnalysis : public testing::Test
{
protected:
    static constexpr int kCores = 4;
    void SetUp() override { LevelAnalysisPool::setThreadCountForTesting(kCores); }
    void TearDown() override { LevelAnalysisPool::setThreadCountForTesting(0); }
};

// The first frame of the second segment of a track of `frames` at `rate`.
int64_t secondSegmentStart(int64_t frames, int rate, int64_t alignment)
{
    const auto segments = Segmented::plan(
        frames, alignment, std::llround(kShortSegmentSeconds * rate), rate / 2, 1000);
    return segments.size() > 1 ? segments[1].start : 0;
}

TEST_F(SegmentedLevelAnalysis, PlansAlignedContiguousSegmentsWithPreroll)
{
    struct Case {
        int64_t total, alignment, minimum, preroll;
        int maximum;
        size_t expectedCount;
    };
    const Case cases[] = {
        { 480000, 480, 96000, 24000, 100, 5 }, // 10 s at 48 kHz, 2 s minimum
        { 480000, 480, 96000, 24000, 3, 3 }, // capped by the count
        { 441001, 441, 88200, 22050, 100, 5 }, // a remainder goes to the last segment
        { 1000, 16, 100, 30, 100, 8 }, // pre-roll and length rounded up to the alignment
        { 150000, 480, 96000, 24000, 100, 1 }, // shorter than two segments
        { 0, 480, 96000, 24000, 100, 1 }, // length unknown or empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " frames, alignment " << c.alignment);
        const auto segments
            = Segmented::plan(c.total, c.alignment, c.minimum, c.preroll, c.maximum);
        ASSERT_EQ(segments.size(), c.expectedCount);
        EXPECT_EQ(segments.front().start, 0);
        EXPECT_EQ(segments.front().prerollStart, 0);
        EXPECT_EQ(segments.back().end, -1);
        const int64_t preroll = (c.preroll + c.alignment - 1) / c.alignment * c.alignment;
        for (size_t i = 1; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].start, segments[i - 1].end);
            EXPECT_EQ(segments[i].start % c.alignment, 0);
            EXPECT_GE(segments[i].start - segments[i - 1].start, std::min(c.minimum, c.total));
            EXPECT_EQ(segments[i].prerollStart, std::max<int64_t>(0, segments[i].start - preroll));
        }
    }
}

// EBU-style tones, silence, a silent half, a tone that begins exactly where a
// segment begins, noise in 16-bit WAV and 24-bit AIFF: the same loudness,
// gating and peak as one pass over the same samples.
TEST_F(SegmentedLevelAnalysis, LoudnessIsThatOfOnePass)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
        std::vector<LevelTestSignals::Segment> signal;
    };
    const int64_t boundary = secondSegmentStart(48000 * 4, 48000, 480);
    const Case cases[] = {
        { "EBU 1 kHz at -23 dBFS", 48000, 2, { tone(4, -23) } },
        { "1 kHz at -33 dBFS, 44.1 kHz", 44100, 2, { tone(4, -33) } },
        { "mono at 22.05 kHz", 22050, 1, { tone(4, -20) } },
        { "silence", 48000, 2, { silence(3) } },
        { "silent second half", 48000, 2, { tone(2, -23), silence(2) } },
        { "silent first half", 48000, 2, { silence(2), tone(2, -18) } },
        { "tone from a segment's first frame", 48000, 2,
            { silence(double(boundary) / 48000), tone(4 - double(boundary) / 48000, -23) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::vector<float> samples = sequence(c.rate, c.channels, c.signal);
        const QString path = audiotest::writeFloatWav(
            dir.file(QStringLiteral("in.wav")), c.rate, c.channels, samples);
        const Opened input = open(path);
        const auto segmented
            = Segmented::measureLoudness(input.asset, input.track, nullptr, kShortSegmentSeconds);
        ASSERT_TRUE(segmented.has_value());
        expectSameLoudness(*segmented, onePass(samples, c.rate, c.channels));
    }

    for (const testsupport::AudioContainer container :
        { testsupport::AudioContainer::Wav, testsupport::AudioContainer::Aiff }) {
        SCOPED_TRACE(container == testsupport::AudioContainer::Wav ? "16-bit WAV" : "24-bit AIFF");
        testsupport::TempDir dir;
        testsupport::AudioFixtureOptions options;
        options.container = container;
        options.bitDepth = container == testsupport::AudioContainer::Wav ? 16 : 24;
        options.signal = testsupport::Signal::Noise;
        options.durationSeconds = 3.3;
        options.sampleRate = 44100;
        const QString path = testsupport::makeAudioFile(
            dir.file(container == testsupport::AudioContainer::Wav ? QStringLiteral("in.wav")
                                                                   : QStringLiteral("in.aiff")),
            options);
        const Opened input = open(path);
        const auto segmented
            = Segmented::measureLoudness(input.asset, input.track, nullptr, kShortSegmentSeconds);
        ASSERT_TRUE(segmented.has_value());
        // Too short for the product to split: this is the one pass.
        expectSameLoudness(*segmented, AudioLevelAnalysis::analyzeIntegratedLoudness(path));
    }
}

// Too short to split, or not PCM: measured in one pass by the caller.
TEST_F(SegmentedLevelAnalysis, LeavesShortAndCompressedTracksToOnePass)
{
    testsupport::TempDir dir;
    const QString shortPath = audiotest::writeFloatWav(dir.file(QStringLiteral("short.wav")), 48000,
        2, LevelTestSignals::sine(48000, 2, 1.0, -23));
    const Opened shortInput = open(shortPath);
    EXPECT_FALSE(Segmented::measureLoudness(
        shortInput.asset, shortInput.track, nullptr, kShortSegmentSeconds)
                     .has_value());
    EXPECT_FALSE(
        Segmented::measurePeak(shortInput.asset, shortInput.track, 0, nullptr, kShortSegmentSeconds)
            .has_value());

    testsupport::AudioFixtureOptions options;
    options.container = testsupport::AudioContainer::Flac;
    options.durationSeconds = 3;
    const Opened flac
        = open(testsupport::makeAudioFile(dir.file(QStringLiteral("in.flac")), options));
    EXPECT_FALSE(Segmented::measureLoudness(flac.asset, flac.track, nullptr, kShortSegmentSeconds)
                     .has_value());
}

// The loudest sample sits on a segment's first frame, or on the frame before
// it; measured at the track's rate and resampled, the peak is exactly that of
// one pass, so a peak-normalised output keeps its gain to the bit.
TEST_F(SegmentedLevelAnalysis, PeakIsExactlyThatOfOnePassAtEveryRate)
{
    struct Case {
        int trackRate;
        int measuredRate; // 0: the track's own
        int offset; // from the second segment's first frame
    };
    const Case cases[] = {
        { 48000, 0, 0 },
        { 48000, 0, -1 },
        { 44100, 48000, 0 },
        { 44100, 48000, -1 },
        { 48000, 44100, 0 },
        { 44100, 96000, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.trackRate << " Hz measured at " << c.measuredRate << ", offset " << c.offset);
        const int rate = c.measuredRate > 0 ? c.measuredRate : c.trackRate;
        const int64_t alignment = rate / std::gcd(rate, c.trackRate);
        const int64_t frames = int64_t(c.trackRate) * 3;
        // The boundary on the measured timeline, as a frame of the track.
        const int64_t boundary
            = secondSegmentStart(frames * rate / c.trackRate, rate, alignment) * c.trackRate / rate;
        std::vector<float> samples = LevelTestSignals::sine(c.trackRate, 2, 3.0, -12);
        samples[size_t(boundary + c.offset) * 2 + 1] = -0.875f;

        testsupport::TempDir dir;
        const QString path
            = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), c.trackRate, 2, samples);
        const Opened input = open(path);
        const auto segmented = Segmented::measurePeak(
            input.asset, input.track, c.measuredRate, nullptr, kShortSegmentSeconds);
        ASSERT_TRUE(segmented.has_value());
        const PeakLevelMeter::Level one
            = AudioLevelAnalysis::analyzePeakLevel(path, nullptr, c.measuredRate);
        EXPECT_EQ(segmented->linearPeak, one.linearPeak);
        EXPECT_EQ(segmented->peakLevelDBFS, one.peakLevelDBFS);
    }
}

// 1 kHz measured at 96 kHz: a segment's 32 KiB packet of 16-bit samples
// resamples into 6 MiB, more than a reader's buffer holds, and comes out in
// pieces; the peak is still exactly that of one pass.
TEST_F(SegmentedLevelAnalysis, ALowRateMeasuredAtAHighOneIsExactlyThatOfOnePass)
{
    testsupport::TempDir dir;
    testsupport::AudioFixtureOptions options;
    options.sampleRate = 1000;
    options.durationSeconds = 4;
    options.frequency = 130;
    options.signal = testsupport::Signal::Noise;
    const QString path = testsupport::makeAudioFile(dir.file(QStringLiteral("low.wav")), options);
    const Opened input = open(path);
    const auto segmented
        = Segmented::measurePeak(input.asset, input.track, 96000, nullptr, kShortSegmentSeconds);
    ASSERT_TRUE(segmented.has_value());
    EXPECT_EQ(segmented->linearPeak,
        AudioLevelAnalysis::analyzePeakLevel(path, nullptr, 96000).linearPeak);
}

// A float source with NaN, infinities and spikes far beyond full scale in its
// segments and their pre-rolls: measured as the conversion writes them, each
// such sample as 0, as one pass over the cleaned samples measures.
TEST_F(SegmentedLevelAnalysis, UnsoundFloatSamplesCountAsSilence)
{
    const int rate = 48000;
    std::vector<float> samples = sequence(rate, 2, { tone(4, -23) });
    const int64_t boundary = secondSegmentStart(int64_t(rate) * 4, rate, 480);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int64_t frame : { int64_t(100), boundary - 7, boundary, boundary + rate / 3 }) {
        samples[size_t(frame) * 2] = nan;
        samples[size_t(frame) * 2 + 1] = frame % 2 ? inf : -inf;
        samples[size_t(frame + 1) * 2] = 2e4f;
        samples[size_t(frame + 1) * 2 + 1] = -1e20f;
    }
    testsupport::TempDir dir;
    const QString path
        = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), rate, 2, samples);
    std::vector<float> cleaned = samples;
    for (float& sample : cleaned)
        if (!(std::fabs(sample) <= 1e4f))
            sample = 0;
    const Opened input = open(path);
    const auto segmented
        = Segmented::measureLoudness(input.asset, input.track, nullptr, kShortSegmentSeconds);
    ASSERT_TRUE(segmented.has_value());
    expectSameLoudness(*segmented, onePass(cleaned, rate, 2));
    const auto peak
        = Segmented::measurePeak(input.asset, input.track, 0, nullptr, kShortSegmentSeconds);
    ASSERT_TRUE(peak.has_value());
    EXPECT_EQ(peak->linearPeak, AudioLevelAnalysis::analyzePeakLevel(path).linearPeak);
    EXPECT_NEAR(20 * std::log10(peak->linearPeak), -23.0, 0.01);
}

// A file cut short fails its reader at the end of its data: the measurement
// covers what was read, as one pass does, and the segments past the cut
// count for nothing.
TEST_F(SegmentedLevelAnalysis, ATruncatedFileCountsWhatWasRead)
{
    testsupport::TempDir dir;
    const std::vector<float> samples = sequence(48000, 2, { tone(2, -23), tone(2, -13) });
    const QString path
        = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), 48000, 2, samples);
    testsupport::truncateFileToFraction(path, 0.6);
    const Opened input = open(path);
    const auto segmented
        = Segmented::measureLoudness(input.asset, input.track, nullptr, kShortSegmentSeconds);
    ASSERT_TRUE(segmented.has_value());
    expectSameLoudness(*segmented, AudioLevelAnalysis::analyzeIntegratedLoudness(path));
    const auto peak
        = Segmented::measurePeak(input.asset, input.track, 0, nullptr, kShortSegmentSeconds);
    ASSERT_TRUE(peak.has_value());
    EXPECT_EQ(peak->linearPeak, AudioLevelAnalysis::analyzePeakLevel(path).linearPeak);
}

// A track long enough for the converter's own segments: its measurement is
// that of one pass; a Stop ends it as cancelled.
TEST_F(SegmentedLevelAnalysis, TheConvertersMeasurementOfALongTrack)
{
    testsupport::TempDir dir;
    const int rate = 8000;
    const std::vector<float> samples
        = sequence(rate, 2, { tone(20, -23), silence(10), tone(15, -30) }, 440.0);
    const QString path
        = audiotest::writeFloatWav(dir.file(QStringLiteral("long.wav")), rate, 2, samples);
    expectSameLoudness(
        AudioLevelAnalysis::analyzeIntegratedLoudness(path), onePass(samples, rate, 2));

    std::atomic<bool> stop { true };
    EXPECT_THROW(AudioLevelAnalysis::analyzeIntegratedLoudness(path, &stop), ConversionError);
    EXPECT_THROW(AudioLevelAnalysis::analyzePeakLevel(path, &stop), ConversionError);
}

// On a single core no other thread can help: the track is not measured in
// segments, and the converter's measurement is the one pass, the same as
// the segments give where there are cores to share them.
TEST_F(SegmentedLevelAnalysis, OnASingleCoreTheMeasurementIsOnePass)
{
    testsupport::TempDir dir;
    const int rate = 8000;
    const std::vector<float> samples
        = sequence(rate, 2, { tone(2, -23), silence(1), tone(2, -13) }, 440.0);
    const QString path
        = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), rate, 2, samples);
    const Opened input = open(path);
    const auto segmentedLoudness
        = Segmented::measureLoudness(input.asset, input.track, nullptr, kShortSegmentSeconds);
    const auto segmentedPeak
        = Segmented::measurePeak(input.asset, input.track, 44100, nullptr, kShortSegmentSeconds);
    ASSERT_TRUE(segmentedLoudness.has_value());
    ASSERT_TRUE(segmentedPeak.has_value());

    LevelAnalysisPool::setThreadCountForTesting(1);
    EXPECT_FALSE(Segmented::measureLoudness(input.asset, input.track, nullptr, kShortSegmentSeconds)
                     .has_value());
    EXPECT_FALSE(
        Segmented::measurePeak(input.asset, input.track, 44100, nullptr, kShortSegmentSeconds)
            .has_value());
    const IntegratedLoudnessAnalyzer::Result one
        = AudioLevelAnalysis::analyzeIntegratedLoudness(path);
    expectSameLoudness(one, onePass(samples, rate, 2));
    expectSameLoudness(*segmentedLoudness, one);
    EXPECT_EQ(AudioLevelAnalysis::analyzePeakLevel(path, nullptr, 44100).linearPeak,
        segmentedPeak->linearPeak);
}

} // namespace
