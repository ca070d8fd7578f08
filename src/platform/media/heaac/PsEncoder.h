#pragma once

#include "platform/media/heaac/HeAacBitWriter.h"
#include "platform/media/heaac/SbrQmfAnalysis.h"
#include "platform/media/heaac/SbrQmfSynthesis.h"
#include "platform/media/heaac/SbrSlotBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace platform::media::heaac
{

// Parametric stereo: turns a stereo input into the mono signal the core and
// SBR code, and measures per frame the inter-channel level differences (IID)
// and correlations (ICC) with which a decoder spreads that mono signal back
// over two channels.
//
// The downmix is formed in the QMF domain, where each band is scaled so that
// it carries the mean power of the two channels (a plain (L + R)/2 loses up
// to 3 dB for uncorrelated channels), and synthesised back to the time
// domain. It therefore lags the input by QmfSynthesis::kRoundTripDelay.
class PsEncoder
{
public:
    // `parameterBands`: 10 or 20; `envelopes`: 1, 2 or 4 per frame.
    PsEncoder(int parameterBands, int envelopes);

    static constexpr int kDelay = QmfSynthesis::kRoundTripDelay;

    // Consumes stereo input; returns the downmix produced so far (whole QMF
    // slots of 64 samples).
    std::vector<float> process(const float* left, const float* right, int frames);

    // ps_data() for AAC packet `packetIndex` (slot timing as for SBR, on the
    // downmix's time line). With `header` the PS header is included.
    BitWriter encodeFrame(int64_t packetIndex, bool header);

    int parameterBands() const { return parameterBands_; }

private:
    struct Parameters {
        std::vector<int> iid;
        std::vector<int> icc;
    };
    Parameters measure(int64_t firstSlot, int slotCount) const;
    static void writeValues(BitWriter& out, const std::vector<int>& values,
        const std::vector<int>* previous, bool iid, int& dt);

    int parameterBands_;
    int envelopes_;
    std::vector<std::array<int, 2>> qmfRanges_; // per parameter band: [first, end) QMF band
    QmfAnalysis leftAnalysis_;
    QmfAnalysis rightAnalysis_;
    QmfSynthesis synthesis_;
    SbrSlotBuffer leftSlots_;
    SbrSlotBuffer rightSlots_;
    std::vector<float> pendingLeft_;
    std::vector<float> pendingRight_;
    std::array<double, kQmfBands> stereoPower_ {};
    std::array<double, kQmfBands> downmixPower_ {};
    bool hasPrevious_ = false;
    Parameters previous_;
};

} // namespace platform::media::heaac
