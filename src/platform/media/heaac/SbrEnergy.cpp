/*
 * Measures QMF energy for SBR encoding, reading only bands [kx, kx + m) of slots from `frameStart`
 * on, so the slot buffer must already hold the whole frame. sbrEnvelopeEnergies turns a grid's
 * envelopes into mean energies per envelope band, scaled to the decoder's 16-bit level.
 * sbrEnvelopesForTransients compares high-band energy over four 8-slot quarters to pick 1, 2 or 4
 * equal envelopes.
 */
#include "platform/media/heaac/SbrEnergy.h"

#include <algorithm>

namespace platform::media::heaac
{

std::vector<std::vector<double>> sbrEnvelopeEnergies(const SbrSlotBuffer& qmf, int64_t frameStart,
    const SbrGrid& grid, const SbrFrequencyTables& tables)
{
    const std::vector<int>& bands = grid.freqRes ? tables.high : tables.low;
    const std::vector<int> borders = grid.borders();
    const int lowBand = tables.kx;
    const int highBand = tables.kx + tables.m;

    std::vector<std::vector<double>> energies;
    for (int e = 0; e < grid.numEnvelopes; ++e) {
        // Grid borders count in units of two QMF slots, so each envelope covers 2·(next border −
        // this border) QMF slots from the frame start.
        const int64_t first = frameStart + 2 * borders[static_cast<size_t>(e)];
        const int64_t last = frameStart + 2 * borders[static_cast<size_t>(e + 1)];
        // Indexed by absolute QMF band; only [kx, kx + m) is summed, which covers every band of
        // the high and low tables.
        double perBand[kQmfBands] = {};
        for (int64_t l = first; l < last; ++l) {
            const float* re = qmf.re(l);
            const float* im = qmf.im(l);
            for (int k = lowBand; k < highBand; ++k)
                perBand[k] += double(re[k]) * re[k] + double(im[k]) * im[k];
        }
        std::vector<double> envelope;
        for (size_t b = 0; b + 1 < bands.size(); ++b) {
            double sum = 0.0;
            for (int k = bands[b]; k < bands[b + 1]; ++k)
                sum += perBand[k];
            // Dividing by band width times slot count gives a mean per QMF sample, e.g. a 4-band
            // envelope band over 16 slots divides its sum by 64.
            const double count = double(bands[b + 1] - bands[b]) * double(last - first);
            envelope.push_back(sum / count * kSbrPcmEnergyScale);
        }
        energies.push_back(std::move(envelope));
    }
    return energies;
}

int sbrEnvelopesForTransients(
    const SbrSlotBuffer& qmf, int64_t frameStart, const SbrFrequencyTables& tables)
{
    // High-band energy per quarter frame; silence far below full scale does
    // not count as a change.
    constexpr double kFloor = 1e-9 * 8 * kQmfBands;
    double quarter[4] = {};
    for (int q = 0; q < 4; ++q) {
        for (int64_t l = frameStart + 8 * q; l < frameStart + 8 * (q + 1); ++l) {
            const float* re = qmf.re(l);
            const float* im = qmf.im(l);
            for (int k = tables.kx; k < tables.kx + tables.m; ++k)
                quarter[q] += double(re[k]) * re[k] + double(im[k]) * im[k];
        }
        // The floor keeps every quarter above zero, so the ratios below stay finite on digital
        // silence.
        quarter[q] += kFloor;
    }
    const double half0 = quarter[0] + quarter[1];
    const double half1 = quarter[2] + quarter[3];
    const double quarterRatio
        = *std::max_element(quarter, quarter + 4) / *std::min_element(quarter, quarter + 4);
    const double halfRatio = std::max(half0, half1) / std::min(half0, half1);
    // Example: quarters 1, 1, 1, 25 give a quarter ratio of 25 and four envelopes; quarters 1, 1,
    // 5, 5 give a quarter ratio of 5 but a half ratio of 10 / 2 = 5, so two envelopes.
    if (quarterRatio > 20.0) // 13 dB
        return 4;
    if (halfRatio > 4.0) // 6 dB
        return 2;
    return 1;
}

} // namespace platform::media::heaac
