#pragma once

#include "platform/media/heaac/SbrFrequencyTables.h"
#include "platform/media/heaac/SbrSlotBuffer.h"

#include <cstdint>
#include <vector>

namespace platform::media::heaac
{

// What the decoder should do besides copying the low band up: per noise band
// the noise-to-copy ratio Q to add and how strongly to whiten the copy
// (bs_invf_mode 0..3); per high-resolution envelope band whether to
// synthesise a sinusoid the copy cannot provide.
struct SbrTonalityEstimate {
    std::vector<double> noiseFloor;
    std::vector<int> invfModes;
    std::vector<bool> sinusoids;
};

// Compares how noise-like or tonal the original high band is with the low
// band the decoder will copy into it. Tonality is the gain of a second-order
// linear predictor along time in each QMF band, the model the decoder's
// inverse filter uses.
class SbrTonalityEstimator
{
public:
    SbrTonalityEstimator(const SbrFrequencyTables& tables, double maxNoiseFloor);

    SbrTonalityEstimate estimate(const SbrSlotBuffer& qmf, int64_t frameStart, bool sinusoids);

private:
    struct BandStats {
        double energy = 0.0; // Σ|x|² over the frame
        double residual = 0.0; // what the predictor leaves
        double gain() const { return residual > 0.0 ? energy / residual : 1.0; }
    };
    static BandStats predictionStats(const SbrSlotBuffer& qmf, int k, int64_t first, int count);
    bool missingSinusoid(int band, const std::vector<BandStats>& original,
        const std::vector<BandStats>& source) const;

    const SbrFrequencyTables& tables_;
    double maxNoiseFloor_;
    std::vector<int> sourceBand_; // for each band of [kx, kx + m): the band copied into it
    std::vector<bool> previousSinusoids_;
};

} // namespace platform::media::heaac
