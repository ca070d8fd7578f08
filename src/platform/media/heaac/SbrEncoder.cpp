/*
 * Encodes one SBR frame per AAC packet from QMF slots of the input. analyse() cuts each channel
 * into 64-sample slots and stores their QMF values per channel. encodeFrame() chooses a shared
 * time grid, measures energies and tonality, and codes every channel alone; for an allowed stereo
 * pair it also codes level and balance, keeping the shorter, then writes the frame. Sent energies
 * are corrected through SbrDecoderModel for the noise floors the decoder rebuilds after
 * quantisation. Each channel's delta history is replaced by the chosen coding, so each frame
 * depends on the one coded before.
 */
#include "platform/media/heaac/SbrEncoder.h"

#include "platform/media/heaac/SbrEnergy.h"

#include <algorithm>
#include <cmath>

namespace platform::media::heaac
{

namespace
{

constexpr double kMinEnergy = 1.0;
constexpr double kMinNoiseFloor = 1.0 / (1 << 24); // index 30

// Index round(6 − log2 Q), decoded as 2^(6 − index): Q = 0.25 gives 8, and Q = 100 gives −1,
// clamped to 0.
int quantiseNoise(double noiseFloor)
{
    const double q = std::round(6.0 - std::log2(std::max(noiseFloor, kMinNoiseFloor)));
    return std::clamp(static_cast<int>(q), 0, kSbrNoiseMaxIndex);
}

// Index round((log2 E − 6)/a), in whole steps with ampRes 1 and half steps otherwise: E = 1024
// gives 4 or 8. Energies below 1 are raised to 1 and end at index 0.
int quantiseLevel(double energy, int ampRes)
{
    const double a = ampRes ? 1.0 : 0.5;
    const double q = std::round((std::log2(std::max(energy, kMinEnergy)) - 6.0) / a);
    return std::clamp(static_cast<int>(q), 0, sbrEnvelopeMaxIndex(ampRes, false));
}

} // namespace

// Builds one Channel per configured channel and, for every band of the high and low tables, the
// noise band it belongs to.
SbrEncoder::SbrEncoder(const SbrEncoderSettings& settings, const SbrFrequencyTables& tables)
    : settings_(settings)
    , tables_(tables)
    , highModel_(tables.high, tables.limiter)
    , lowModel_(tables.low, tables.limiter)
{
    for (int c = 0; c < settings.channels; ++c)
        channels_.push_back(std::make_unique<Channel>(tables_, settings.maxNoiseFloor));
    for (int b = 0; b < tables_.nHigh(); ++b)
        noiseBandHigh_.push_back(noiseBandOf(1, b));
    for (int b = 0; b < tables_.nLow(); ++b)
        noiseBandLow_.push_back(noiseBandOf(0, b));
}

// Last noise band whose start border is at or below the band's start: with noise borders {10, 20,
// 30} a band starting at 25 falls in band 1.
int SbrEncoder::noiseBandOf(int freqRes, int band) const
{
    const int start = (freqRes ? tables_.high : tables_.low)[static_cast<size_t>(band)];
    int n = 0;
    while (n + 1 < tables_.nNoise() && tables_.noise[static_cast<size_t>(n + 1)] <= start)
        ++n;
    return n;
}

// planar needs one array of frames samples per channel; fewer than 64 left-over samples stay
// pending for the next call.
void SbrEncoder::analyse(const float* const* planar, int frames)
{
    float re[kQmfBands];
    float im[kQmfBands];
    for (size_t c = 0; c < channels_.size(); ++c) {
        Channel& channel = *channels_[c];
        channel.pending.insert(channel.pending.end(), planar[c], planar[c] + frames);
        size_t offset = 0;
        while (channel.pending.size() - offset >= kQmfBands) {
            channel.analysis.processSlot(channel.pending.data() + offset, re, im);
            channel.qmf.push(re, im);
            offset += kQmfBands;
        }
        channel.pending.erase(
            channel.pending.begin(), channel.pending.begin() + static_cast<std::ptrdiff_t>(offset));
    }
}

SbrEncoder::Coded SbrEncoder::codeAlone(
    const Measured& measured, const SbrGrid& grid, const SbrDeltaHistory& history) const
{
    const int ampRes = grid.ampRes(settings_.header.ampRes);

    std::vector<int> noiseIndices;
    std::vector<double> sentNoise;
    for (double q : measured.tonality.noiseFloor) {
        noiseIndices.push_back(quantiseNoise(q));
        // Energies are computed against the noise level the decoder rebuilds from the index, not
        // the measured one.
        sentNoise.push_back(std::exp2(6.0 - noiseIndices.back()));
    }
    std::vector<std::vector<int>> envelopes;
    for (const std::vector<double>& energies : energiesToSend(measured, grid, sentNoise)) {
        std::vector<int> indices;
        for (double e : energies)
            indices.push_back(quantiseLevel(e, ampRes));
        envelopes.push_back(std::move(indices));
    }
    // Every noise envelope of the frame repeats the same indices.
    const std::vector<std::vector<int>> noise(
        static_cast<size_t>(grid.numNoiseEnvelopes()), noiseIndices);
    Coded coded;
    coded.data = codeSbrChannel(envelopes, noise, grid.freqRes, ampRes, false, history, tables_);
    coded.invfModes = measured.tonality.invfModes;
    coded.sinusoids = measured.tonality.sinusoids;
    return coded;
}

std::pair<SbrEncoder::Coded, SbrEncoder::Coded> SbrEncoder::codeCoupled(
    const Measured& left, const Measured& right, const SbrGrid& grid) const
{
    const int ampRes = grid.ampRes(settings_.header.ampRes);
    const double a = ampRes ? 1.0 : 0.5;
    // Balance indices run 0..pan with pan/2 as centre: equal energies give 6 at ampRes 1, and left
    // four times right gives round(14/2) = 7.
    const int pan = ampRes ? 12 : 24;
    std::vector<int> noiseLevel;
    std::vector<int> noiseBalance;
    std::vector<double> sentLeft;
    std::vector<double> sentRight;
    for (size_t n = 0; n < left.tonality.noiseFloor.size(); ++n) {
        const double qL = std::max(left.tonality.noiseFloor[n], kMinNoiseFloor);
        const double qR = std::max(right.tonality.noiseFloor[n], kMinNoiseFloor);
        // Noise level comes from the mean of both floors, balance from half their log ratio around
        // 6.
        const int level = std::clamp(
            static_cast<int>(std::round(6.0 - std::log2((qL + qR) / 2.0))), 0, kSbrNoiseMaxIndex);
        const int balance = std::clamp(static_cast<int>(std::round(6.0 + 0.5 * std::log2(qL / qR))),
            0, kSbrNoiseBalanceMaxIndex);
        noiseLevel.push_back(level);
        noiseBalance.push_back(balance);
        // Balance 6 gives ratio 1 and a left floor of 2^(6 − level), the same decoding as for a
        // lone channel; right is left times the ratio.
        const double ratio = std::exp2(12.0 - 2.0 * balance); // Q_R / Q_L
        const double decodedLeft = std::exp2(7.0 - level) / (1.0 + ratio);
        sentLeft.push_back(decodedLeft);
        sentRight.push_back(decodedLeft * ratio);
    }

    const std::vector<std::vector<double>> energiesLeft = energiesToSend(left, grid, sentLeft);
    const std::vector<std::vector<double>> energiesRight = energiesToSend(right, grid, sentRight);
    std::vector<std::vector<int>> levels;
    std::vector<std::vector<int>> balances;
    for (size_t e = 0; e < energiesLeft.size(); ++e) {
        std::vector<int> levelRow;
        std::vector<int> balanceRow;
        for (size_t b = 0; b < energiesLeft[e].size(); ++b) {
            const double eL = std::max(energiesLeft[e][b], kMinEnergy);
            const double eR = std::max(energiesRight[e][b], kMinEnergy);
            levelRow.push_back(quantiseLevel((eL + eR) / 2.0, ampRes));
            const double balance = std::round((pan + std::log2(eL / eR) / a) / 2.0);
            balanceRow.push_back(std::clamp(static_cast<int>(balance), 0, pan));
        }
        levels.push_back(std::move(levelRow));
        balances.push_back(std::move(balanceRow));
    }
    const size_t noiseEnvelopes = static_cast<size_t>(grid.numNoiseEnvelopes());
    Coded first;
    // The first channel carries levels and the second balances, each delta-coded against its own
    // channel's history.
    first.data = codeSbrChannel(levels, std::vector<std::vector<int>>(noiseEnvelopes, noiseLevel),
        grid.freqRes, ampRes, false, channels_[0]->history, tables_);
    Coded second;
    second.data
        = codeSbrChannel(balances, std::vector<std::vector<int>>(noiseEnvelopes, noiseBalance),
            grid.freqRes, ampRes, true, channels_[1]->history, tables_);
    // One set of inverse-filtering modes serves both channels.
    for (size_t n = 0; n < left.tonality.invfModes.size(); ++n) {
        // The larger mode per noise band is sent.
        first.invfModes.push_back(
            std::max(left.tonality.invfModes[n], right.tonality.invfModes[n]));
    }
    second.invfModes = first.invfModes;
    first.sinusoids = left.tonality.sinusoids;
    second.sinusoids = right.tonality.sinusoids;
    return { std::move(first), std::move(second) };
}

std::vector<std::vector<double>> SbrEncoder::energiesToSend(
    const Measured& measured, const SbrGrid& grid, const std::vector<double>& noiseFloor) const
{
    // Each envelope band takes the floor of its noise band; sinusoids are passed only for
    // high-resolution grids.
    const std::vector<int>& noiseBand = grid.freqRes ? noiseBandHigh_ : noiseBandLow_;
    std::vector<double> bandNoise;
    for (int n : noiseBand)
        bandNoise.push_back(noiseFloor[static_cast<size_t>(n)]);
    const SbrDecoderModel& model = grid.freqRes ? highModel_ : lowModel_;
    const std::vector<bool> none;
    std::vector<std::vector<double>> sent;
    for (const std::vector<double>& energies : measured.energies)
        sent.push_back(model.energiesToSend(
            energies, bandNoise, grid.freqRes ? measured.tonality.sinusoids : none));
    return sent;
}

// The size field counts payload bytes in 4 bits, with 15 as escape followed by 8 more bits.
// Example: 40 bits of ps data make 42 payload bits, 6 bytes and 6 padding bits; 120 bits make 122,
// 16 bytes, written as 15 then 1.
void SbrEncoder::writeExtension(BitWriter& out, const BitWriter& psData)
{
    constexpr uint32_t kExtensionIdPs = 2;
    const int64_t payloadBits = 2 + psData.bitCount();
    const int bytes = static_cast<int>((payloadBits + 7) / 8);
    if (bytes < 15) {
        out.write(static_cast<uint32_t>(bytes), 4);
    } else {
        out.write(15, 4);
        out.write(static_cast<uint32_t>(bytes - 15), 8);
    }
    out.write(kExtensionIdPs, 2);
    out.append(psData);
    out.write(0, static_cast<int>(bytes * 8 - payloadBits));
}

BitWriter SbrEncoder::encodeFrame(int64_t packetIndex, const BitWriter* psData)
{
    const int64_t frameStart = frameStartSlot(packetIndex);
    SbrGrid grid;
    grid.freqRes = settings_.freqRes;
    // The grid is shared, so the channel asking for the most envelopes for its transients sets the
    // count, capped at maxEnvelopes.
    for (const auto& channel : channels_) {
        grid.numEnvelopes = std::max(
            grid.numEnvelopes, sbrEnvelopesForTransients(channel->qmf, frameStart, tables_));
    }
    grid.numEnvelopes = std::min(grid.numEnvelopes, settings_.maxEnvelopes);

    std::vector<Measured> measured;
    for (const auto& channel : channels_) {
        Measured m;
        m.energies = sbrEnvelopeEnergies(channel->qmf, frameStart, grid, tables_);
        m.tonality = channel->tonality.estimate(channel->qmf, frameStart, grid.freqRes == 1);
        measured.push_back(std::move(m));
    }

    std::vector<Coded> coded;
    bool coupling = false;
    for (size_t c = 0; c < channels_.size(); ++c)
        coded.push_back(codeAlone(measured[c], grid, channels_[c]->history));
    if (channels_.size() == 2 && settings_.allowCoupling) {
        auto pair = codeCoupled(measured[0], measured[1], grid);
        // Separate coding also costs a second grid, counted as 5 bits, and a second set of 2-bit
        // invf modes; coupling is taken only when strictly shorter.
        const int separateBits = coded[0].data.bitCount() + coded[1].data.bitCount() + 5
            + 2 * tables_.nNoise(); // second grid and invf
        const int coupledBits = pair.first.data.bitCount() + pair.second.data.bitCount();
        if (coupledBits < separateBits) {
            coupling = true;
            coded[0] = std::move(pair.first);
            coded[1] = std::move(pair.second);
        }
    }
    // Histories change only after the choice, since codeAlone and codeCoupled both read the
    // previous frame's history.
    for (size_t c = 0; c < channels_.size(); ++c)
        channels_[c]->history = coded[c].data.history;

    BitWriter out;
    // A header goes out every headerInterval packets, starting with packet 0.
    const bool header = packetIndex % settings_.headerInterval == 0;
    out.write(header ? 1 : 0, 1);
    if (header)
        settings_.header.write(out);

    auto writeDtdf = [&](const Coded& c) {
        for (int df : c.data.dfEnvelope)
            out.write(static_cast<uint32_t>(df), 1);
        for (int df : c.data.dfNoise)
            out.write(static_cast<uint32_t>(df), 1);
    };
    auto writeInvf = [&](const Coded& c) {
        for (int mode : c.invfModes)
            out.write(static_cast<uint32_t>(mode), 2);
    };
    auto writeSinusoids = [&](const Coded& c) {
        const bool any
            = std::find(c.sinusoids.begin(), c.sinusoids.end(), true) != c.sinusoids.end();
        out.write(any ? 1 : 0, 1);
        if (any) {
            for (bool s : c.sinusoids)
                out.write(s ? 1 : 0, 1);
        }
    };

    out.write(0, 1); // bs_data_extra
    if (channels_.size() == 1) {
        grid.write(out);
        writeDtdf(coded[0]);
        writeInvf(coded[0]);
        out.append(coded[0].data.envelopeBits);
        out.append(coded[0].data.noiseBits);
        writeSinusoids(coded[0]);
        // Only the single-channel path carries the PS extension; psData is not written for two
        // channels.
        out.write(psData ? 1 : 0, 1);
        if (psData)
            writeExtension(out, *psData);
    } else {
        out.write(coupling ? 1 : 0, 1);
        grid.write(out);
        // Coupled channels share one grid and one set of invf modes, so these are written once.
        if (!coupling)
            grid.write(out);
        writeDtdf(coded[0]);
        writeDtdf(coded[1]);
        writeInvf(coded[0]);
        if (!coupling)
            writeInvf(coded[1]);
        // Coupled data runs channel by channel; separate data writes both envelopes before both
        // noise floors.
        if (coupling) {
            out.append(coded[0].data.envelopeBits);
            out.append(coded[0].data.noiseBits);
            out.append(coded[1].data.envelopeBits);
            out.append(coded[1].data.noiseBits);
        } else {
            out.append(coded[0].data.envelopeBits);
            out.append(coded[1].data.envelopeBits);
            out.append(coded[0].data.noiseBits);
            out.append(coded[1].data.noiseBits);
        }
        writeSinusoids(coded[0]);
        writeSinusoids(coded[1]);
        out.write(0, 1); // bs_extended_data
    }
    return out;
}

} // namespace platform::media::heaac
