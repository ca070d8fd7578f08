/*
 * Computes BS.1770 integrated loudness from interleaved float frames. The meter hands over one
 * power per 10 ms sub-block; completeSubBlock keeps the last 40 in a ring and appends a 400 ms
 * block mean every tenth sub-block; result() then gates those block powers, absolutely and
 * relatively. analyze() builds the analyser from the first audio buffer and feeds it, while
 * appendSegment joins stretches measured separately, in order. Powers that are not finite are only
 * flagged while feeding and turned into conversionFailed by result().
 */
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"

#include "ConversionEngine/errors/ConversionError.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ConversionEngine
{

using platform::media::MediaError;
using platform::media::SampleBuffer;
using platform::media::SampleFormat;

namespace
{

constexpr double kLoudnessOffset = -0.691;
// Keeps log10 finite for zero power: pure silence gives 10·log10(1e-12) − 0.691 = −120.691 LUFS.
constexpr double kLogFloor = 1e-12;
constexpr double kAbsoluteGateLUFS = -70.0;
constexpr double kRelativeGateLU = 10.0;

[[noreturn]] void failAnalysis(const QString& reason)
{
    throw ConversionError::conversionFailed(QStringLiteral("Cannot measure loudness: ") + reason);
}

// Checked before any member is built from them.
double validatedSampleRate(double sampleRate, int channels)
{
    if (!KWeightingFilter::supportsSampleRate(sampleRate))
        failAnalysis(QStringLiteral("unusable sample rate (%1 Hz)").arg(sampleRate));
    if (channels < 1)
        failAnalysis(QStringLiteral("the audio has no channels"));
    return sampleRate;
}

double loudnessOfPower(double power)
{
    return 10.0 * std::log10(power + kLogFloor) + kLoudnessOffset;
}

} // namespace

MediaError IntegratedLoudnessAnalyzer::error(ErrorCode code)
{
    QString text;
    switch (code) {
    case ErrorCode::noAudioTrack:
        text = QStringLiteral("No audio track found");
        break;
    case ErrorCode::cannotAddReaderOutput:
        text = QStringLiteral("Cannot add reader output");
        break;
    case ErrorCode::failedToStartReading:
        text = QStringLiteral("Failed to start reading");
        break;
    }
    return MediaError { errorDomain, static_cast<int>(code), text, std::nullopt };
}

// sampleRate_ is declared before meter_, so the validation runs before the meter is built from the
// same arguments.
IntegratedLoudnessAnalyzer::IntegratedLoudnessAnalyzer(double sampleRate, int channels)
    : sampleRate_(validatedSampleRate(sampleRate, channels))
    , meter_(sampleRate, channels)
{
}

void IntegratedLoudnessAnalyzer::addFrames(const float* interleaved, size_t frames)
{
    meter_.addFrames(interleaved, frames);
    takeSubBlocks(meter_);
}

void IntegratedLoudnessAnalyzer::appendSegment(KWeightedSubBlockMeter& segment)
{
    // Order matters: the segment's completed sub-blocks continue the numbering first, then its
    // unfinished frames become this meter's pending sub-block, then its peak raises this one's.
    takeSubBlocks(segment);
    meter_.continuePending(segment);
    meter_.raisePeak(segment.peak());
}

void IntegratedLoudnessAnalyzer::takeSubBlocks(KWeightedSubBlockMeter& meter)
{
    std::vector<double>& completed = meter.completedSubBlocks();
    for (double power : completed)
        completeSubBlock(power);
    completed.clear();
}

void IntegratedLoudnessAnalyzer::completeSubBlock(double power)
{
    if (!std::isfinite(power))
        nonFinite_ = true;
    // Ring slot is the sub-block number mod 40: sub-block 45 overwrites slot 5, whose sub-block no
    // later block needs.
    recentSubBlocks_[subBlockCount_ % subBlocksPerBlock] = power;
    ++subBlockCount_;
    // Blocks close at counts 40, 50, 60 and so on; at count 50 the block averages sub-blocks 10 to
    // 49, so consecutive blocks overlap by 75%.
    if (subBlockCount_ >= subBlocksPerBlock
        && (subBlockCount_ - subBlocksPerBlock) % subBlocksPerStep == 0)
        blockPowers_.push_back(
            subBlockSum(subBlockCount_ - subBlocksPerBlock, subBlockCount_) / subBlocksPerBlock);
}

// Sum of the powers of sub-blocks [first, end), oldest first; all of them must
// still be among the last 40.
double IntegratedLoudnessAnalyzer::subBlockSum(uint64_t first, uint64_t end) const
{
    double sum = 0;
    for (uint64_t k = first; k < end; ++k)
        sum += recentSubBlocks_[k % subBlocksPerBlock];
    return sum;
}

IntegratedLoudnessAnalyzer::Result IntegratedLoudnessAnalyzer::result() const
{
    bool nonFinite = nonFinite_;
    // The pending, shorter sub-block counts as a full one and may complete a block.
    std::optional<double> lastBlock;
    // With 49 sub-blocks complete and frames pending, count is 50, so the stored sub-blocks 10 to
    // 48 plus the pending power form one extra block without changing stored state.
    if (meter_.pendingFrames() > 0) {
        const double last = meter_.pendingSubBlockPower();
        nonFinite = nonFinite || !std::isfinite(last);
        const uint64_t count = subBlockCount_ + 1;
        if (count >= subBlocksPerBlock && (count - subBlocksPerBlock) % subBlocksPerStep == 0)
            lastBlock = (subBlockSum(count - subBlocksPerBlock, subBlockCount_) + last)
                / subBlocksPerBlock;
    }
    // Checked before any arithmetic so a NaN or infinity never reaches the returned figures.
    if (nonFinite)
        failAnalysis(QStringLiteral("the audio holds samples that are not finite numbers"));

    auto forEachBlock = [&](auto&& visit) {
        for (double power : blockPowers_)
            visit(power);
        if (lastBlock)
            visit(*lastBlock);
    };

    Result result;
    double total = 0;
    forEachBlock([&](double power) {
        total += power;
        ++result.blockCount;
    });
    // With no block at all, the mean power is 2e-12, giving about −117.7 LUFS ungated, so the gate
    // falls to the −70 floor.
    const double meanPower
        = result.blockCount > 0 ? total / result.blockCount + kLogFloor : 2 * kLogFloor;
    result.ungatedLUFS = static_cast<float>(10.0 * std::log10(meanPower) + kLoudnessOffset);

    const double gate
        = std::max(static_cast<double>(result.ungatedLUFS) - kRelativeGateLU, kAbsoluteGateLUFS);
    double gatedTotal = 0;
    forEachBlock([&](double power) {
        // Strictly louder than the gate; a block exactly at the gate is left out.
        if (loudnessOfPower(power) > gate) {
            gatedTotal += power;
            ++result.gatedBlockCount;
        }
    });
    // When nothing passes, the integrated value is derived from the gate's level instead of an
    // average, and gatedBlockCount stays 0 for callers to detect.
    const double integratedPower = result.gatedBlockCount > 0 ? gatedTotal / result.gatedBlockCount
                                                              : std::pow(10.0, gate / 10.0);
    result.integratedLUFS = static_cast<float>(loudnessOfPower(integratedPower));
    result.effectiveGateLUFS = static_cast<float>(gate);
    // Peak is capped at 1.0 (0 dBTP), and the small floor keeps a zero peak from giving minus
    // infinity.
    result.truePeakDBTP = 20.0f * std::log10(std::min(meter_.peak(), 1.0f) + 1e-12f);
    return result;
}

IntegratedLoudnessAnalyzer::Result IntegratedLoudnessAnalyzer::analyze(
    const SampleBufferSource& nextBuffer)
{
    std::optional<IntegratedLoudnessAnalyzer> analyzer;
    platform::media::AudioBufferFormat format;
    while (std::optional<SampleBuffer> buffer = nextBuffer()) {
        // Buffers that are not audio, or are empty, are skipped; the format is fixed by the first
        // audio buffer that has data.
        if (buffer->kind() != SampleBuffer::Kind::Audio || buffer->byteCount() == 0)
            continue;
        if (!analyzer) {
            format = buffer->audioFormat();
            if (format.sampleFormat != SampleFormat::Float32)
                failAnalysis(QStringLiteral("the audio is not in 32-bit float samples"));
            analyzer.emplace(format.sampleRate, format.channels);
        } else if (buffer->audioFormat().sampleFormat != format.sampleFormat
            || buffer->audioFormat().sampleRate != format.sampleRate
            || buffer->audioFormat().channels != format.channels) {
            failAnalysis(QStringLiteral("the audio format changed during the analysis"));
        }
        // Integer division drops any trailing samples that do not fill a whole frame.
        const size_t floats = buffer->byteCount() / sizeof(float);
        analyzer->addFrames(reinterpret_cast<const float*>(buffer->data()),
            floats / static_cast<size_t>(format.channels));
    }
    // With no audio at all, a default 48 kHz stereo analyser gives the result of an empty stream.
    if (!analyzer)
        analyzer.emplace(48000.0, 2);
    return analyzer->result();
}

} // namespace ConversionEngine
