#include "platform/media/heaac/SbrTonalityEstimator.h"

#include "platform/media/heaac/SbrEnergy.h"
#include "platform/media/heaac/SbrGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace platform::media::heaac
{

namespace
{

// How much of a tonal component survives the decoder's inverse filtering
// (attenuation (1 − bw)² of the predicted part against the noise gain 1 + bw²).
constexpr std::array<double, 4> kChirp { 0.0, 0.75, 0.9, 0.98 };

double tonalShareKept(int mode)
{
    const double bw = kChirp[static_cast<size_t>(mode)];
    return (1.0 - bw) * (1.0 - bw) / (1.0 + bw * bw);
}

// Below this mean energy per QMF sample (decoder scale, about −100 dBFS per
// band) a band holds nothing the decoder could scale up.
constexpr double kAudibleEnergy = 1.0;
// Prediction gains: a sinusoid starts above 20 dB and is kept above 12 dB; a
// copied band counts as carrying a tone above 10 dB.
constexpr double kSinusoidStart = 100.0;
constexpr double kSinusoidKeep = 16.0;
constexpr double kCopyTonal = 10.0;

} // namespace

SbrTonalityEstimator::SbrTonalityEstimator(const SbrFrequencyTables& tables, double maxNoiseFloor)
    : tables_(tables)
    , maxNoiseFloor_(maxNoiseFloor)
    , previousSinusoids_(static_cast<size_t>(tables.nHigh()), false)
{
    for (size_t p = 0; p < tables.patchWidths.size(); ++p) {
        for (int i = 0; i < tables.patchWidths[p]; ++i)
            sourceBand_.push_back(tables.patchStarts[p] + i);
    }
    // Bands no patch reaches (not in the configurations the encoder uses)
    // take the last source band.
    while (static_cast<int>(sourceBand_.size()) < tables.m)
        sourceBand_.push_back(sourceBand_.empty() ? 0 : sourceBand_.back());
}

SbrTonalityEstimator::BandStats SbrTonalityEstimator::predictionStats(
    const SbrSlotBuffer& qmf, int k, int64_t first, int count)
{
    // Covariances r(i, j) = Σ x[l − i]·conj(x[l − j]), in real arithmetic.
    double r00 = 0.0, r11 = 0.0, r22 = 0.0;
    double r01Re = 0.0, r01Im = 0.0, r02Re = 0.0, r02Im = 0.0, r12Re = 0.0, r12Im = 0.0;
    double x1Re = qmf.re(first - 1)[k], x1Im = qmf.im(first - 1)[k];
    double x2Re = qmf.re(first - 2)[k], x2Im = qmf.im(first - 2)[k];
    for (int64_t l = first; l < first + count; ++l) {
        const double x0Re = qmf.re(l)[k];
        const double x0Im = qmf.im(l)[k];
        r00 += x0Re * x0Re + x0Im * x0Im;
        r11 += x1Re * x1Re + x1Im * x1Im;
        r22 += x2Re * x2Re + x2Im * x2Im;
        r01Re += x0Re * x1Re + x0Im * x1Im;
        r01Im += x0Im * x1Re - x0Re * x1Im;
        r02Re += x0Re * x2Re + x0Im * x2Im;
        r02Im += x0Im * x2Re - x0Re * x2Im;
        r12Re += x1Re * x2Re + x1Im * x2Im;
        r12Im += x1Im * x2Re - x1Re * x2Im;
        x2Re = x1Re;
        x2Im = x1Im;
        x1Re = x0Re;
        x1Im = x0Im;
    }
    BandStats stats;
    stats.energy = r00;
    if (r00 <= 0.0)
        return stats;
    using Complex = std::complex<double>;
    const Complex r01(r01Re, r01Im), r02(r02Re, r02Im), r12(r12Re, r12Im);
    // Least squares x0 ≈ a1·x1 + a2·x2; residual = r00 − Re(a1·conj(r01) + a2·conj(r02)).
    double residual = r00;
    const double det = r11 * r22 - std::norm(r12);
    if (det > 1e-9 * r11 * r22 && det > 0.0) {
        const Complex a1 = (r01 * r22 - std::conj(r12) * r02) / det;
        const Complex a2 = (r11 * r02 - r01 * r12) / det;
        residual = r00 - (a1 * std::conj(r01) + a2 * std::conj(r02)).real();
    } else if (r11 > 0.0) {
        residual = r00 - std::norm(r01) / r11;
    }
    stats.residual = std::clamp(residual, 1e-6 * r00, r00);
    return stats;
}

bool SbrTonalityEstimator::missingSinusoid(
    int band, const std::vector<BandStats>& original, const std::vector<BandStats>& source) const
{
    auto energy = [](const std::vector<BandStats>& stats, int i) {
        return i >= 0 && i < static_cast<int>(stats.size()) ? stats[static_cast<size_t>(i)].energy
                                                            : 0.0;
    };
    const int first = tables_.high[static_cast<size_t>(band)] - tables_.kx;
    const int end = tables_.high[static_cast<size_t>(band + 1)] - tables_.kx;
    int peak = first;
    for (int i = first; i < end; ++i) {
        if (energy(original, i) > energy(original, peak))
            peak = i;
    }
    // A tone shows as a stationary peak; its leakage into the next QMF band
    // does not count.
    const BandStats& tone = original[static_cast<size_t>(peak)];
    const double mean = tone.energy * kSbrPcmEnergyScale / kSbrQmfSlotsPerFrame;
    const double threshold
        = previousSinusoids_[static_cast<size_t>(band)] ? kSinusoidKeep : kSinusoidStart;
    if (mean < 100.0 * kAudibleEnergy || tone.gain() < threshold
        || energy(original, peak - 1) > tone.energy || energy(original, peak + 1) > tone.energy)
        return false;

    bool copyTonal = false;
    for (int i = first; i < end; ++i) {
        const BandStats& copy = source[static_cast<size_t>(i)];
        copyTonal = copyTonal
            || (copy.gain() > kCopyTonal
                && copy.energy * kSbrPcmEnergyScale / kSbrQmfSlotsPerFrame > kAudibleEnergy);
    }
    if (!copyTonal)
        return true;
    // The copy has a tone here, but the decoder's limiter caps each band's
    // gain at about twice the average of its limiter band: a band whose share
    // of the original is far above its share of the copy stays short.
    const int peakBand = tables_.kx + peak;
    size_t l = 0;
    while (l + 2 < tables_.limiter.size() && tables_.limiter[l + 1] <= peakBand)
        ++l;
    double originalBand = 0.0, originalLimiter = 0.0, copyBand = 0.0, copyLimiter = 0.0;
    for (int k = tables_.limiter[l]; k < tables_.limiter[l + 1]; ++k) {
        const int i = k - tables_.kx;
        originalLimiter += energy(original, i);
        copyLimiter += energy(source, i);
        if (i >= first && i < end) {
            originalBand += energy(original, i);
            copyBand += energy(source, i);
        }
    }
    return originalBand * copyLimiter > 2.0 * copyBand * originalLimiter;
}

SbrTonalityEstimate SbrTonalityEstimator::estimate(
    const SbrSlotBuffer& qmf, int64_t frameStart, bool sinusoids)
{
    const int count = kSbrQmfSlotsPerFrame;
    std::vector<BandStats> original;
    std::vector<BandStats> source;
    for (int i = 0; i < tables_.m; ++i) {
        original.push_back(predictionStats(qmf, tables_.kx + i, frameStart, count));
        source.push_back(
            predictionStats(qmf, sourceBand_[static_cast<size_t>(i)], frameStart, count));
    }

    SbrTonalityEstimate result;
    for (int n = 0; n < tables_.nNoise(); ++n) {
        BandStats o;
        BandStats s;
        const int first = tables_.noise[static_cast<size_t>(n)] - tables_.kx;
        const int end = tables_.noise[static_cast<size_t>(n + 1)] - tables_.kx;
        for (int i = first; i < end; ++i) {
            o.energy += original[static_cast<size_t>(i)].energy;
            o.residual += original[static_cast<size_t>(i)].residual;
            s.energy += source[static_cast<size_t>(i)].energy;
            s.residual += source[static_cast<size_t>(i)].residual;
        }
        const double originalMean = o.energy * kSbrPcmEnergyScale / ((end - first) * count);
        const double sourceMean = s.energy * kSbrPcmEnergyScale / ((end - first) * count);

        int mode = 0;
        double noiseFloor = 0.0;
        if (originalMean > kAudibleEnergy) {
            if (sourceMean <= kAudibleEnergy) {
                noiseFloor = maxNoiseFloor_;
            } else {
                // Noise shares (1: all noise) and the tonality gap in dB.
                const double noiseOriginal = o.residual / o.energy;
                const double noiseSource = s.residual / s.energy;
                const double tonalityGap = 10.0 * std::log10(noiseOriginal / noiseSource);
                mode = tonalityGap > 12.0 ? 3 : tonalityGap > 7.0 ? 2 : tonalityGap > 3.0 ? 1 : 0;
                const double kept = tonalShareKept(mode);
                const double copyNoise = noiseSource / (noiseSource + (1.0 - noiseSource) * kept);
                if (noiseOriginal > copyNoise) {
                    // Share of the copy in the output so that the noise share
                    // matches the original; the rest is synthetic noise.
                    const double copyShare = (1.0 - noiseOriginal) / (1.0 - copyNoise);
                    const double noiseToCopy = (1.0 - copyShare) / std::max(copyShare, 1e-6);
                    // The decoder's noise reaches the output at half power.
                    noiseFloor = std::min(2.0 * noiseToCopy, maxNoiseFloor_);
                }
            }
        }
        result.noiseFloor.push_back(noiseFloor);
        result.invfModes.push_back(mode);
    }

    result.sinusoids.assign(static_cast<size_t>(tables_.nHigh()), false);
    if (sinusoids) {
        for (int b = 0; b < tables_.nHigh(); ++b)
            result.sinusoids[static_cast<size_t>(b)] = missingSinusoid(b, original, source);
    }
    previousSinusoids_ = result.sinusoids;
    return result;
}

} // namespace platform::media::heaac
