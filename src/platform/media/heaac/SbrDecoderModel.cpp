/*
 * Works out, per envelope band, what energy to transmit so that a modelled decoder output meets
 * the measured target. Without sinusoids a closed form is exact. With any sinusoid,
 * energiesToSend() repeats a forward model of the limiter-band boost a fixed eight times,
 * rescaling each band by goal over modelled output.
 */
#include "platform/media/heaac/SbrDecoderModel.h"

#include <algorithm>

namespace platform::media::heaac
{

namespace
{

constexpr double kMaxBoost = 2.511886; // +4 dB in energy
// A fixed count; there is no convergence test.
constexpr int kIterations = 8;

} // namespace

SbrDecoderModel::SbrDecoderModel(std::vector<int> borders, std::vector<int> limiter)
    : borders_(std::move(borders))
    , limiter_(std::move(limiter))
{
}

// noiseFloor, and sinusoid when not empty, need one entry per target band, and borders one entry
// more.
std::vector<double> SbrDecoderModel::energiesToSend(const std::vector<double>& target,
    const std::vector<double>& noiseFloor, const std::vector<bool>& sinusoid) const
{
    const size_t bands = target.size();
    auto hasSinusoid = [&](size_t b) { return !sinusoid.empty() && sinusoid[b]; };

    std::vector<double> sent(bands);
    bool anySinusoid = false;
    // Non-sinusoid bands solve E(1 + Q/2)/(1 + Q) = target: with Q = 1 the sent energy is
    // target·4/3. Sinusoid bands start at the band's total energy and are left to the loop.
    for (size_t b = 0; b < bands; ++b) {
        const double q = noiseFloor[b];
        const double width = borders_[b + 1] - borders_[b];
        // Without sinusoids nothing is boosted: copy + half-power noise = target.
        sent[b] = hasSinusoid(b) ? width * target[b] : target[b] * (1.0 + q) / (1.0 + q / 2.0);
        anySinusoid = anySinusoid || hasSinusoid(b);
    }
    if (!anySinusoid)
        return sent;

    const int first = borders_.front();
    const int end = borders_.back();
    std::vector<size_t> bandOf(static_cast<size_t>(end - first));
    for (size_t b = 0; b < bands; ++b) {
        for (int m = borders_[b]; m < borders_[b + 1]; ++m)
            bandOf[static_cast<size_t>(m - first)] = b;
    }
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        std::vector<double> output(bands, 0.0);
        // Limiter bands are clipped to the envelope range.
        for (size_t l = 0; l + 1 < limiter_.size(); ++l) {
            const int lo = std::max(limiter_[l], first);
            const int hi = std::min(limiter_[l + 1], end);
            double wanted = 0.0; // Σ transmitted energies
            double delivered = 0.0; // Σ QMF shares, noise at full power
            for (int m = lo; m < hi; ++m) {
                const size_t b = bandOf[static_cast<size_t>(m - first)];
                const double e = sent[b];
                const double q = noiseFloor[b];
                // The middle QMF band of borders 20..25 is 22.
                const bool middle = m == (borders_[b] + borders_[b + 1]) / 2;
                wanted += e;
                if (hasSinusoid(b))
                    delivered += e * q / (1.0 + q) + (middle ? e / (1.0 + q) : e * q / (1.0 + q));
                else
                    delivered += e;
            }
            // The boost is wanted over delivered, at most kMaxBoost and possibly below 1, and 1
            // for a limiter band that delivers nothing.
            const double boost = delivered > 0.0 ? std::min(kMaxBoost, wanted / delivered) : 1.0;
            for (int m = lo; m < hi; ++m) {
                const size_t b = bandOf[static_cast<size_t>(m - first)];
                const double e = sent[b];
                const double q = noiseFloor[b];
                const bool middle = m == (borders_[b] + borders_[b + 1]) / 2;
                double out = 0.0;
                if (hasSinusoid(b))
                    out = e * q / (1.0 + q) + (middle ? e / (1.0 + q) : e * q / (2.0 * (1.0 + q)));
                else
                    out = e / (1.0 + q) + e * q / (2.0 * (1.0 + q));
                output[b] += boost * out;
            }
        }
        for (size_t b = 0; b < bands; ++b) {
            const double goal = target[b] * (borders_[b + 1] - borders_[b]);
            // Bands whose modelled output is zero keep their value.
            if (output[b] > 0.0)
                sent[b] *= goal / output[b];
        }
    }
    return sent;
}

} // namespace platform::media::heaac
