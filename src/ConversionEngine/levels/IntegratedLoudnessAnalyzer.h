#pragma once

#include "ConversionEngine/levels/KWeightedSubBlockMeter.h"
#include "ConversionEngine/levels/SampleBufferSource.h"
#include "platform/media/MediaError.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ConversionEngine
{

// Integrated loudness of an interleaved float stream, after ITU-R BS.1770:
// K-weighting for the stream's own rate, mean square per 10 ms sub-block,
// 400 ms blocks every 100 ms, one relative gate 10 LU below the loudness of
// all blocks (never below −70 LUFS). Every channel has weight 1.
//
// A plain state object: create it for a rate and a channel count, feed it
// frames in any chunking (the result does not depend on it), then ask for the
// result. It does no I/O and holds no audio, only one power per 100 ms.
// One analysis per object; analyses share nothing.
class IntegratedLoudnessAnalyzer
{
public:
    struct Result {
        float integratedLUFS = 0; // gated loudness; from the gate's power when no block passed
        float ungatedLUFS = 0; // loudness of all blocks
        float effectiveGateLUFS = 0; // max(ungatedLUFS − 10, −70)
        float truePeakDBTP = 0; // interpolated peak of the K-weighted signal, capped at 0 dBTP
        int blockCount = 0; // 400 ms blocks measured
        int gatedBlockCount = 0; // blocks louder than the gate; 0: nothing measurable

        bool hasGatedBlocks() const { return gatedBlockCount > 0; }
    };

    // Errors of opening the audio for an analysis, in the analyser's own domain.
    static inline const QString errorDomain = QStringLiteral("IntegratedLoudnessAnalyzer");
    enum class ErrorCode {
        noAudioTrack = -1,
        cannotAddReaderOutput = -2,
        failedToStartReading = -3
    };
    static platform::media::MediaError error(ErrorCode code);

    static constexpr int subBlocksPerBlock = 40; // 400 ms
    static constexpr int subBlocksPerStep = 10; // a block starts every 100 ms

    // Fails with conversionFailed when the rate is not a usable sample rate
    // (0, not finite, or too low for the K-weighting) or there is no channel.
    IntegratedLoudnessAnalyzer(double sampleRate, int channels);

    // `interleaved` holds frames × channels() samples.
    void addFrames(const float* interleaved, size_t frames);

    // Continues the measurement with a stretch measured on its own by
    // `segment` (same rate and channels), taking its sub-blocks and its
    // pending frames. Everything added so far must end on a sub-block
    // boundary, which is where the segment starts.
    void appendSegment(KWeightedSubBlockMeter& segment);

    // The measurement of everything added so far; the last, shorter sub-block
    // counts as a full one. Fails with conversionFailed when the measurement
    // is not finite (infinite or NaN samples were added).
    Result result() const;

    double sampleRate() const { return sampleRate_; }
    int channels() const { return meter_.channels(); }
    size_t subBlockLength() const { return meter_.subBlockLength(); }

    // Analyses a whole track, buffer by buffer: rate and channel count come
    // from the first audio buffer (48 kHz stereo when there is none). Errors of
    // `nextBuffer` pass through; a buffer whose format is not the first one's
    // float format fails with conversionFailed.
    static Result analyze(const SampleBufferSource& nextBuffer);

private:
    void takeSubBlocks(KWeightedSubBlockMeter& meter);
    void completeSubBlock(double power);
    double subBlockSum(uint64_t first, uint64_t end) const;

    double sampleRate_;
    KWeightedSubBlockMeter meter_;
    // The last 40 sub-block powers (index: sub-block number mod 40).
    std::array<double, subBlocksPerBlock> recentSubBlocks_ {};
    uint64_t subBlockCount_ = 0;
    std::vector<double> blockPowers_;
    bool nonFinite_ = false;
};

} // namespace ConversionEngine
