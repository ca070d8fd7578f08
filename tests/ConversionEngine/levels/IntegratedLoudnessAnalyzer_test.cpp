/*
 * Exercises the loudness analyzer through its whole public surface. Most cases go through
 * measure(), which builds a fresh analyzer, feeds the interleaved samples in one addFrames call
 * and reads result(). Generated tones and silences, and the reference loudness of a segment list,
 * come from LevelTestSignals. Other cases feed the same analyzer in many calls, or hand analyze()
 * a source that yields buffers until it returns nullopt. This checks that chunking, buffering and
 * asking for a result mid-stream leave the outcome bit-for-bit unchanged. Failures are read back
 * through conversionFailureReason or as the thrown error itself.
 */
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"

#include "ConversionEngine/LevelTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using ConversionEngine::IntegratedLoudnessAnalyzer;
using namespace LevelTestSignals;

namespace
{

IntegratedLoudnessAnalyzer::Result measure(
    const std::vector<float>& samples, double rate, int channels)
{
    IntegratedLoudnessAnalyzer analyzer(rate, channels);
    // Frame count is samples divided by channels; integer division drops a trailing partial frame,
    // so callers pass whole frames.
    analyzer.addFrames(samples.data(), samples.size() / static_cast<size_t>(channels));
    return analyzer.result();
}

} // namespace

// EBU Tech 3341 style: a 1 kHz sine at X dBFS in both channels reads X LUFS;
// one channel alone is 3.01 LU quieter (every channel has weight 1).
TEST(IntegratedLoudnessAnalyzer, MeasuresSteadyTonesWithinATenthOfALoudnessUnit)
{
    struct Case {
        double rate;
        int channels;
        double dbfs;
        double expectedLUFS;
    };
    const Case cases[] = {
        { 48000, 2, -23, -23.0 },
        { 48000, 2, -33, -33.0 },
        { 48000, 1, -23, -26.01 },
        { 44100, 2, -23, -23.0 },
        { 44100, 2, -33, -33.0 },
        { 44100, 1, -23, -26.01 },
        { 96000, 2, -23, -23.0 },
        { 96000, 2, -33, -33.0 },
        { 96000, 1, -20, -23.01 },
        { 32000, 2, -23, -23.0 },
        { 22050, 2, -23, -23.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.dbfs << " dBFS");
        const auto result = measure(sine(c.rate, c.channels, 3.0, c.dbfs), c.rate, c.channels);
        EXPECT_NEAR(result.integratedLUFS, c.expectedLUFS, 0.1);
        EXPECT_NEAR(result.ungatedLUFS, c.expectedLUFS, 0.1);
        // When no block falls below it, the gate sits exactly 10 LU under the ungated value, so
        // this is compared as float equality.
        EXPECT_FLOAT_EQ(result.effectiveGateLUFS, result.ungatedLUFS - 10.0f);
        EXPECT_EQ(result.blockCount, 27); // (3 s − 0.4 s) / 0.1 s + 1
        EXPECT_EQ(result.gatedBlockCount, 27);
    }
}

// Silences and quiet passages are gated out: the result is the standard's
// two-gate value for the same sequence.
// Silences and quiet passages are gated out: the result is the standard's
// two-gate value for the same sequence. (The single gate is taken from all
// blocks, silent ones included, so it can sit lower than the standard's
// relative gate; these sequences keep clear of that difference.)
TEST(IntegratedLoudnessAnalyzer, GatesSilenceAndQuietPassagesLikeTheStandard)
{
    struct Case {
        std::vector<Segment> segments;
        bool someBlocksGated;
    };
    // Each case is a list of tone and silence segments; the bool says whether any 400 ms block
    // should fall below a gate.
    const Case cases[] = {
        { { tone(3, -23), silence(4), tone(3, -23), silence(2) }, true },
        { { silence(2), tone(4, -33), silence(3) }, true },
        { { tone(3, -23), tone(4, -40), tone(3, -23) }, true },
        { { tone(2, -36), tone(3, -23), tone(2, -36) }, false }, // just above the gate
        { { tone(2, -26), tone(2, -20), tone(2, -26) }, false },
    };
    for (double rate : { 44100.0, 48000.0 }) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, sequence " << i);
            // The expected value comes from the reference two-gate computation on the same
            // segments, not from a hand-typed number.
            const double expected = referenceLoudness(2, cases[i].segments);
            const auto result = measure(sequence(rate, 2, cases[i].segments), rate, 2);
            EXPECT_NEAR(result.integratedLUFS, expected, 0.1);
            // The gated count is lower than the total exactly when at least one block was dropped
            // by a gate.
            EXPECT_EQ(result.gatedBlockCount < result.blockCount, cases[i].someBlocksGated);
        }
    }
}

TEST(IntegratedLoudnessAnalyzer, SumsChannelsWithWeightOneForAnyChannelCount)
{
    const auto mono = measure(sine(48000, 1, 1.0, -30), 48000, 1);
    for (int channels = 2; channels <= 10; ++channels) {
        SCOPED_TRACE(channels);
        const auto result = measure(sine(48000, channels, 1.0, -30), 48000, channels);
        // N identical channels of weight one hold N times the energy of one, so the reading rises
        // by 10·log10(N): for 10 channels, 10 LU above mono.
        EXPECT_NEAR(result.integratedLUFS - mono.integratedLUFS, 10.0 * std::log10(channels), 0.01);
    }
}

TEST(IntegratedLoudnessAnalyzer, ResultDoesNotDependOnHowTheFramesAreChunked)
{
    // A fixed seed keeps the noise and the chunk sizes the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int channels : { 2, 7 }) {
        SCOPED_TRACE(channels);
        std::vector<float> samples = sine(44100, channels, 2.33, -18);
        for (float& s : samples)
            s += noise(random);
        const auto whole = measure(samples, 44100, channels);

        IntegratedLoudnessAnalyzer chunked(44100, channels);
        // Zero-frame chunks are possible and must be harmless.
        std::uniform_int_distribution<size_t> chunkFrames(0, 3000);
        size_t frame = 0;
        const size_t frames = samples.size() / channels;
        while (frame < frames) {
            // The last chunk is clipped so no call reads past the end of the samples.
            const size_t n = std::min(frames - frame, chunkFrames(random));
            chunked.addFrames(samples.data() + frame * channels, n);
            frame += n;
        }
        const auto result = chunked.result();
        // Exact equality, not a tolerance: cutting the feed differently must not change a single
        // bit of any figure.
        EXPECT_EQ(result.integratedLUFS, whole.integratedLUFS);
        EXPECT_EQ(result.ungatedLUFS, whole.ungatedLUFS);
        EXPECT_EQ(result.truePeakDBTP, whole.truePeakDBTP);
        EXPECT_EQ(result.blockCount, whole.blockCount);
    }
}

// A sub-block is 10 ms rounded half away from zero; the last, shorter one
// counts as a full one; a block is 40 sub-blocks and one starts every 10.
TEST(IntegratedLoudnessAnalyzer, BuildsBlocksFromTenMillisecondSubBlocks)
{
    // 10 ms is 441 frames at 44.1 kHz and 480 at 48 kHz; at 22.05 kHz it is 220.5, rounded half
    // away from zero to 221.
    EXPECT_EQ(IntegratedLoudnessAnalyzer(44100, 2).subBlockLength(), 441u);
    EXPECT_EQ(IntegratedLoudnessAnalyzer(48000, 2).subBlockLength(), 480u);
    EXPECT_EQ(IntegratedLoudnessAnalyzer(22050, 2).subBlockLength(), 221u);

    struct Case {
        size_t frames;
        int blocks;
    };
    // With 221-frame sub-blocks: 39 give no block; 39 plus one frame counts as 40 and makes the
    // first block; the second needs 50; 59 plus 5 frames counts as 60, giving blocks at 0, 10 and
    // 20; 100 give starts 0 through 60, seven blocks.
    const Case cases[] = {
        { 221 * 39, 0 },
        { 221 * 39 + 1, 1 },
        { 221 * 40, 1 },
        { 221 * 49, 1 },
        { 221 * 50, 2 },
        { 221 * 59 + 5, 3 },
        { 221 * 100, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const std::vector<float> samples(c.frames, 0.25f);
        IntegratedLoudnessAnalyzer analyzer(22050, 1);
        analyzer.addFrames(samples.data(), samples.size());
        EXPECT_EQ(analyzer.result().blockCount, c.blocks);
        // Asking does not change the state: more frames continue the count.
        analyzer.addFrames(samples.data(), 221 * 10);
        // The partial sub-block counted by the first result() is completed by the new frames
        // rather than kept as a full one. For example, 221·39+1 frames plus 2210 is 49 sub-blocks
        // and one frame, which counts as 50 and gives 2 blocks.
        EXPECT_EQ(analyzer.result().blockCount, c.frames >= 221 * 30 ? c.blocks + 1 : c.blocks)
            << "after 10 more sub-blocks";
    }
}

TEST(IntegratedLoudnessAnalyzer, ShortAndSilentInputsHaveNoGatedBlock)
{
    // 0.39 s is shorter than one 400 ms block, so no block forms at all.
    const auto shortInput = measure(sine(48000, 2, 0.39, -23), 48000, 2);
    EXPECT_EQ(shortInput.blockCount, 0);
    EXPECT_FALSE(shortInput.hasGatedBlocks());
    EXPECT_NEAR(shortInput.ungatedLUFS, -117.68, 0.01);
    EXPECT_FLOAT_EQ(shortInput.effectiveGateLUFS, -70.0f);
    // With no block past the gates, short, silent and empty input all report the same integrated
    // value.
    EXPECT_NEAR(shortInput.integratedLUFS, -70.69, 0.01);

    const auto silent = measure(std::vector<float>(48000 * 2 * 2, 0.0f), 48000, 2);
    // Two seconds give (2 − 0.4) / 0.1 + 1 = 17 blocks, all silent.
    EXPECT_EQ(silent.blockCount, 17);
    EXPECT_FALSE(silent.hasGatedBlocks());
    EXPECT_NEAR(silent.ungatedLUFS, -120.69, 0.01);
    EXPECT_FLOAT_EQ(silent.effectiveGateLUFS, -70.0f);
    EXPECT_NEAR(silent.integratedLUFS, -70.69, 0.01);
    // Silence reports a peak of −240 dBTP.
    EXPECT_FLOAT_EQ(silent.truePeakDBTP, -240.0f);

    // A −75 dBFS tone forms (1 − 0.4) / 0.1 + 1 = 7 blocks, each below the −70 gate.
    const auto belowAbsoluteGate = measure(sine(48000, 2, 1.0, -75), 48000, 2);
    EXPECT_EQ(belowAbsoluteGate.blockCount, 7);
    EXPECT_FALSE(belowAbsoluteGate.hasGatedBlocks());

    IntegratedLoudnessAnalyzer nothing(48000, 2);
    EXPECT_EQ(nothing.result().blockCount, 0);
    EXPECT_NEAR(nothing.result().integratedLUFS, -70.69, 0.01);
}

TEST(IntegratedLoudnessAnalyzer, EstimatesThePeakOfTheWeightedSignalCappedAtZero)
{
    // The weighting lifts 1 kHz by about 0.7 dB; a 10 ms fade-in keeps the
    // onset from ringing above that.
    std::vector<float> faded = sine(48000, 2, 1.0, -12);
    // 480 frames is 10 ms at 48 kHz; each sample is scaled from 0 up towards 1 along a linear
    // ramp.
    for (size_t frame = 0; frame < 480; ++frame)
        for (size_t c = 0; c < 2; ++c)
            faded[frame * 2 + c] *= static_cast<float>(frame) / 480.0f;
    // −12 dBFS lifted by roughly 0.7 dB of weighting reads about −11.3 dBTP.
    EXPECT_NEAR(measure(faded, 48000, 2).truePeakDBTP, -11.3, 0.05);

    // A full-scale tone would rise above 0 dBTP after weighting; the reported peak is held at or
    // just under 0.
    const auto loud = measure(sine(48000, 2, 1.0, 0), 48000, 2);
    EXPECT_LE(loud.truePeakDBTP, 0.0f);
    EXPECT_GT(loud.truePeakDBTP, -0.01f);

    // Single-frame feeds interpolate across the calls like one long feed.
    std::vector<float> samples = sine(48000, 1, 0.05, 0);
    IntegratedLoudnessAnalyzer frameByFrame(48000, 1);
    for (float s : samples)
        frameByFrame.addFrames(&s, 1);
    EXPECT_LE(frameByFrame.result().truePeakDBTP, 0.0f);
    // Interpolation needs the previous frame, which is carried across single-frame calls; the
    // result must equal one long feed exactly.
    EXPECT_EQ(frameByFrame.result().truePeakDBTP, measure(samples, 48000, 1).truePeakDBTP);
}

TEST(IntegratedLoudnessAnalyzer, FailsOnSamplesThatAreNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        size_t frame;
    };
    // In the middle, and in the last partial sub-block after the last block.
    const Case cases[] = { { nan, 24000 }, { inf, 24000 }, { -inf, 100 }, { nan, 48000 - 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.frame);
        std::vector<float> samples = sine(48000, 2, 1.0, -23);
        // 100 zero frames are fewer than the 480 of a 48 kHz sub-block, so they form a trailing
        // partial one.
        samples.resize(samples.size() + 2 * 100); // a partial sub-block after the last block
        // Index frame·2+1 is the second channel of that frame.
        samples[c.frame * 2 + 1] = c.value;
        const auto reason = conversionFailureReason([&] { measure(samples, 48000, 2); });
        ASSERT_TRUE(reason.has_value());
        EXPECT_TRUE(reason->contains(QStringLiteral("not finite"))) << reason->toStdString();
    }
}

TEST(IntegratedLoudnessAnalyzer, RefusesUnusableFormats)
{
    // Zero, negative, NaN and a 2 kHz rate are all refused at construction.
    for (double rate : { 0.0, -44100.0, 2000.0, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(rate);
        EXPECT_TRUE(conversionFailureReason([&] { IntegratedLoudnessAnalyzer(rate, 2); }));
    }
    EXPECT_TRUE(conversionFailureReason([] { IntegratedLoudnessAnalyzer(48000, 0); }));
    // 8 kHz mono is accepted.
    EXPECT_FALSE(conversionFailureReason([] { IntegratedLoudnessAnalyzer(8000, 1); }));

    try {
        IntegratedLoudnessAnalyzer(0.0, 2);
        FAIL() << "no error";
    } catch (const ConversionEngine::ConversionError& error) {
        // The full message shows the wording that surrounds the rejected rate.
        EXPECT_EQ(error.errorDescription(),
            QStringLiteral(
                "Conversion failed: Cannot measure loudness: unusable sample rate (0 Hz)"));
    }
}

TEST(IntegratedLoudnessAnalyzer, AnalysesATrackBufferByBuffer)
{
    const auto samples = sequence(44100, 2, { tone(2, -23), silence(1), tone(1, -23) });
    const auto direct = measure(samples, 44100, 2);

    // A million frames exceeds the track, so that case arrives as a single buffer.
    for (size_t framesPerBuffer : { 1u, 333u, 1024u, 1000000u }) {
        SCOPED_TRACE(framesPerBuffer);
        const auto result
            = IntegratedLoudnessAnalyzer::analyze(bufferSource(samples, 44100, 2, framesPerBuffer));
        EXPECT_EQ(result.integratedLUFS, direct.integratedLUFS);
    }

    // Invalid and empty buffers between the audio are skipped.
    auto inner = bufferSource(samples, 44100, 2, 4096);
    int call = 0;
    const auto withGaps = IntegratedLoudnessAnalyzer::analyze(
        [&]() -> std::optional<platform::media::SampleBuffer> {
            // Every third call yields an invalid buffer, and other fifth calls yield an empty
            // float buffer. inner() is only called otherwise, so no audio is skipped and the
            // result must match exactly.
            if (++call % 3 == 0)
                return platform::media::SampleBuffer::invalid();
            if (call % 5 == 0)
                return floatBuffer(nullptr, 0, 44100, 2);
            return inner();
        });
    EXPECT_EQ(withGaps.integratedLUFS, direct.integratedLUFS);

    // No audio at all: nothing measurable.
    const auto empty = IntegratedLoudnessAnalyzer::analyze([] { return std::nullopt; });
    EXPECT_EQ(empty.blockCount, 0);
    EXPECT_FALSE(empty.hasGatedBlocks());
}

TEST(IntegratedLoudnessAnalyzer, AnalysisFailsOnAudioItCannotRead)
{
    // 16-bit samples would be misread as floats.
    EXPECT_TRUE(conversionFailureReason([] {
        IntegratedLoudnessAnalyzer::analyze(
            [sent = false]() mutable -> std::optional<platform::media::SampleBuffer> {
                // std::exchange returns false on the first call only, so exactly one Int16 buffer
                // is sent before the source ends.
                if (std::exchange(sent, true))
                    return std::nullopt;
                platform::media::AudioBufferFormat format { 48000, 2,
                    platform::media::SampleFormat::Int16, 0 };
                return platform::media::SampleBuffer::audio(format, std::vector<uint8_t>(4096), {});
            });
    }));

    // A change of channel count would shuffle the channels.
    EXPECT_TRUE(conversionFailureReason([] {
        int call = 0;
        IntegratedLoudnessAnalyzer::analyze([&]() -> std::optional<platform::media::SampleBuffer> {
            const std::vector<float> samples(1200, 0.1f);
            // The first buffer is stereo and the second mono; the switch must be refused rather
            // than read.
            switch (call++) {
            case 0:
                return floatBuffer(samples.data(), samples.size(), 48000, 2);
            case 1:
                return floatBuffer(samples.data(), samples.size(), 48000, 1);
            default:
                return std::nullopt;
            }
        });
    }));

    // A source that reports a 0 Hz rate fails as well.
    EXPECT_TRUE(conversionFailureReason(
        [] { IntegratedLoudnessAnalyzer::analyze(bufferSource(sine(48000, 2, 0.5, -20), 0, 2)); }));

    // Errors of the source pass through unchanged.
    const auto noTrack
        = IntegratedLoudnessAnalyzer::error(IntegratedLoudnessAnalyzer::ErrorCode::noAudioTrack);
    try {
        IntegratedLoudnessAnalyzer::analyze([&]() -> std::optional<platform::media::SampleBuffer> {
            // The source's own MediaException must reach the caller with its error value intact,
            // not rewrapped.
            throw platform::media::MediaException(noTrack);
        });
        FAIL() << "no error";
    } catch (const platform::media::MediaException& e) {
        EXPECT_EQ(e.error(), noTrack);
    }
}

TEST(IntegratedLoudnessAnalyzer, ReportsOpeningFailuresInItsOwnDomain)
{
    using Code = IntegratedLoudnessAnalyzer::ErrorCode;
    struct Case {
        Code code;
        int number;
        const char* text;
    };
    // The three opening failures map to codes −1, −2 and −3 in the analyzer's own domain, with
    // fixed descriptions.
    const Case cases[] = {
        { Code::noAudioTrack, -1, "No audio track found" },
        { Code::cannotAddReaderOutput, -2, "Cannot add reader output" },
        { Code::failedToStartReading, -3, "Failed to start reading" },
    };
    for (const Case& c : cases) {
        const auto error = IntegratedLoudnessAnalyzer::error(c.code);
        EXPECT_EQ(error.domain, QStringLiteral("IntegratedLoudnessAnalyzer"));
        EXPECT_EQ(error.code, c.number);
        EXPECT_EQ(error.description, QString::fromUtf8(c.text));
        // These errors are not marked as coming from the media framework.
        EXPECT_FALSE(error.isMediaFramework());
    }
}
