/*
 * Turns stereo input into a power-matched mono downmix and codes the level and correlation
 * parameters that go with it. process() analyses each 64-sample slot of both channels into QMF
 * slots, keeps them in the slot buffers, mixes them per band and synthesises the downmix.
 * encodeFrame() measures those stored slots, quantises IID and ICC onto fixed grids and writes
 * ps_data. It keeps the last envelope in previous_ as the delta reference for the next call.
 */
#include "platform/media/heaac/PsEncoder.h"

#include "platform/media/heaac/PsHuffmanTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::media::heaac
{

namespace
{

// Sent IID is the grid index minus 7: 5 dB lies nearest 4 dB at index 9 and is sent as 2.
constexpr std::array<double, 15> kIidGridDb { -25, -18, -14, -10, -7, -4, -2, 0, 2, 4, 7, 10, 14,
    18, 25 };
// ICC is sent as the grid index itself, 0 meaning full correlation; 0.7 lies nearest 0.60092 and
// is sent as 3.
constexpr std::array<double, 8> kIccGrid { 1.0, 0.937, 0.84118, 0.60092, 0.36764, 0.0, -0.589,
    -1.0 };

// QMF bands of each parameter band. Bands below QMF 3 would be split further
// by the decoder's hybrid filterbank; here they take the value of the whole
// QMF band.
const std::vector<std::array<int, 2>> kBands20 { { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 1, 2 },
    { 1, 2 }, { 2, 3 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 8 }, { 8, 9 },
    { 9, 11 }, { 11, 14 }, { 14, 18 }, { 18, 23 }, { 23, 35 }, { 35, 64 } };
const std::vector<std::array<int, 2>> kBands10 { { 0, 1 }, { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 5 },
    { 5, 7 }, { 7, 9 }, { 9, 14 }, { 14, 23 }, { 23, 64 } };

// Smoothing of the band powers that set the downmix gain (about 12 ms).
constexpr double kPowerSmoothing = 0.9;
constexpr double kMaxDownmixGain = 2.0;

// Ties keep the lower index, since only a strictly smaller distance replaces best.
template <size_t N> int nearest(const std::array<double, N>& grid, double value)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(N); ++i) {
        if (std::abs(grid[static_cast<size_t>(i)] - value)
            < std::abs(grid[static_cast<size_t>(best)] - value))
            best = i;
    }
    return best;
}

} // namespace

// Any band count other than 10 is taken as 20, and qmfRanges_ follows that choice.
PsEncoder::PsEncoder(int parameterBands, int envelopes)
    : parameterBands_(parameterBands == 10 ? 10 : 20)
    , envelopes_(envelopes)
    , qmfRanges_(parameterBands_ == 10 ? kBands10 : kBands20)
{
}

// Only whole 64-sample slots are consumed; the rest waits for the next call. For example 100
// frames give one slot and 64 output samples, leaving 36 pending.
std::vector<float> PsEncoder::process(const float* left, const float* right, int frames)
{
    pendingLeft_.insert(pendingLeft_.end(), left, left + frames);
    pendingRight_.insert(pendingRight_.end(), right, right + frames);
    std::vector<float> out;
    float lRe[kQmfBands], lIm[kQmfBands], rRe[kQmfBands], rIm[kQmfBands];
    float mRe[kQmfBands], mIm[kQmfBands];
    size_t offset = 0;
    while (pendingLeft_.size() - offset >= kQmfBands) {
        leftAnalysis_.processSlot(pendingLeft_.data() + offset, lRe, lIm);
        rightAnalysis_.processSlot(pendingRight_.data() + offset, rRe, rIm);
        leftSlots_.push(lRe, lIm);
        rightSlots_.push(rRe, rIm);
        for (int k = 0; k < kQmfBands; ++k) {
            const float sumRe = 0.5f * (lRe[k] + rRe[k]);
            const float sumIm = 0.5f * (lIm[k] + rIm[k]);
            const double stereo = double(lRe[k]) * lRe[k] + double(lIm[k]) * lIm[k]
                + double(rRe[k]) * rRe[k] + double(rIm[k]) * rIm[k];
            const double downmix = double(sumRe) * sumRe + double(sumIm) * sumIm;
            stereoPower_[k] = kPowerSmoothing * stereoPower_[k] + (1.0 - kPowerSmoothing) * stereo;
            downmixPower_[k]
                = kPowerSmoothing * downmixPower_[k] + (1.0 - kPowerSmoothing) * downmix;
            // Scale the band so that it holds (P_L + P_R)/2; the decoder's two
            // outputs together carry twice the downmix power.
            double gain = 1.0;
            // Worked cases: equal uncorrelated channels of power P give target P and downmix power
            // P/2, so gain √2; identical channels give 1; opposite channels leave no downmix power
            // and get the cap of 2. The clamp never lets the gain attenuate.
            const double target = 0.5 * stereoPower_[k];
            if (target > 0.0) {
                gain = downmixPower_[k] * kMaxDownmixGain * kMaxDownmixGain > target
                    ? std::sqrt(target / downmixPower_[k])
                    : kMaxDownmixGain;
            }
            gain = std::clamp(gain, 1.0, kMaxDownmixGain);
            mRe[k] = static_cast<float>(gain * sumRe);
            mIm[k] = static_cast<float>(gain * sumIm);
        }
        const size_t end = out.size();
        out.resize(end + kQmfBands);
        synthesis_.processSlot(mRe, mIm, out.data() + end);
        offset += kQmfBands;
    }
    pendingLeft_.erase(
        pendingLeft_.begin(), pendingLeft_.begin() + static_cast<std::ptrdiff_t>(offset));
    pendingRight_.erase(
        pendingRight_.begin(), pendingRight_.begin() + static_cast<std::ptrdiff_t>(offset));
    return out;
}

// Returns one IID and one ICC index per parameter band, from both channel powers and their cross
// term summed over the given slots and the band's QMF range.
PsEncoder::Parameters PsEncoder::measure(int64_t firstSlot, int slotCount) const
{
    Parameters p;
    for (const auto& range : qmfRanges_) {
        double powerLeft = 0.0;
        double powerRight = 0.0;
        double cross = 0.0; // Re Σ L·conj(R)
        for (int64_t l = firstSlot; l < firstSlot + slotCount; ++l) {
            const float* lRe = leftSlots_.re(l);
            const float* lIm = leftSlots_.im(l);
            const float* rRe = rightSlots_.re(l);
            const float* rIm = rightSlots_.im(l);
            for (int k = range[0]; k < range[1]; ++k) {
                powerLeft += double(lRe[k]) * lRe[k] + double(lIm[k]) * lIm[k];
                powerRight += double(rRe[k]) * rRe[k] + double(rIm[k]) * rIm[k];
                cross += double(lRe[k]) * rRe[k] + double(lIm[k]) * rIm[k];
            }
        }
        constexpr double kSilence = 1e-12;
        // A near-silent band is sent as 0 dB and full correlation.
        if (powerLeft + powerRight < kSilence) {
            p.iid.push_back(0);
            p.icc.push_back(0);
            continue;
        }
        // Left power four times right gives about 6.02 dB, nearest 7 dB at index 10, sent as IID
        // 3.
        const double levelDb = 10.0 * std::log10((powerLeft + kSilence) / (powerRight + kSilence));
        p.iid.push_back(nearest(kIidGridDb, levelDb) - 7);
        // With one channel silent the correlation counts as 1.
        const double correlation
            = powerLeft > 0.0 && powerRight > 0.0 ? cross / std::sqrt(powerLeft * powerRight) : 1.0;
        p.icc.push_back(nearest(kIccGrid, std::clamp(correlation, -1.0, 1.0)));
    }
    return p;
}

// Codes values as deltas along frequency, the first against 0, and, given previous, as deltas
// against it band by band. Time coding is kept only when strictly shorter; a 1-bit flag, 1 for
// time, precedes the codewords and dt reports the choice. Each delta must lie inside its table, as
// code() indexes without checking.
void PsEncoder::writeValues(BitWriter& out, const std::vector<int>& values,
    const std::vector<int>* previous, bool iid, int& dt)
{
    const HuffmanTable& frequency
        = iid ? ps_huffman::iidDefaultFrequency : ps_huffman::iccFrequency;
    const HuffmanTable& time = iid ? ps_huffman::iidDefaultTime : ps_huffman::iccTime;
    BitWriter alongFrequency;
    int last = 0;
    for (int v : values) {
        alongFrequency.write(frequency.code(v - last));
        last = v;
    }
    if (previous) {
        BitWriter alongTime;
        for (size_t b = 0; b < values.size(); ++b)
            alongTime.write(time.code(values[b] - (*previous)[b]));
        if (alongTime.bitCount() < alongFrequency.bitCount()) {
            dt = 1;
            out.write(1, 1);
            out.append(alongTime);
            return;
        }
    }
    dt = 0;
    out.write(0, 1);
    out.append(alongFrequency);
}

// Each envelope is measured over a window at least 16 slots wide, centred on the envelope's end.
// One envelope measures 16 slots either side of the frame's end; two envelopes measure 8 either
// side of slots 16 and 32 of the frame.
BitWriter PsEncoder::encodeFrame(int64_t packetIndex, bool header)
{
    // PS slot s of packet j is downmix slot 32·(j − 1) + s − 6, which holds
    // the stereo input of kDelay samples (9 slots) earlier. Each envelope's
    // parameters describe the signal around the envelope's last slot.
    const int64_t frameStart = 32 * (packetIndex - 1) - 6 - kDelay / kQmfBands;
    const int envelopeSlots = 32 / envelopes_;
    const int window = std::max(envelopeSlots, 16);
    std::vector<Parameters> parameters;
    for (int e = 0; e < envelopes_; ++e) {
        const int64_t end = frameStart + (e + 1) * envelopeSlots;
        parameters.push_back(measure(end - window / 2, window));
    }

    BitWriter out;
    const int mode = parameterBands_ == 10 ? 0 : 1;
    out.write(header ? 1 : 0, 1);
    if (header) {
        out.write(1, 1); // enable_iid
        out.write(static_cast<uint32_t>(mode), 3);
        out.write(1, 1); // enable_icc
        out.write(static_cast<uint32_t>(mode), 3);
        out.write(0, 1); // enable_ext
    }
    out.write(0, 1); // frame_class: fixed borders
    // Envelope count code: 1, 2, or 3 for any other count.
    out.write(envelopes_ == 1 ? 1 : envelopes_ == 2 ? 2 : 3, 2);

    int dt = 0;
    // The first envelope codes against the previous frame's last one, later ones against the
    // envelope before; without a previous frame the first uses frequency deltas. ICC restarts the
    // same chain below.
    const Parameters* previous = hasPrevious_ ? &previous_ : nullptr;
    for (const Parameters& p : parameters) {
        writeValues(out, p.iid, previous ? &previous->iid : nullptr, true, dt);
        previous = &p;
    }
    previous = hasPrevious_ ? &previous_ : nullptr;
    for (const Parameters& p : parameters) {
        writeValues(out, p.icc, previous ? &previous->icc : nullptr, false, dt);
        previous = &p;
    }
    previous_ = parameters.back();
    hasPrevious_ = true;
    return out;
}

} // namespace platform::media::heaac
