#pragma once

#include "platform/media/heaac/HeAacBitWriter.h"
#include "platform/media/heaac/SbrDecoderModel.h"
#include "platform/media/heaac/SbrEnvelopeCoder.h"
#include "platform/media/heaac/SbrFrequencyTables.h"
#include "platform/media/heaac/SbrGrid.h"
#include "platform/media/heaac/SbrHeader.h"
#include "platform/media/heaac/SbrQmfAnalysis.h"
#include "platform/media/heaac/SbrSlotBuffer.h"
#include "platform/media/heaac/SbrTonalityEstimator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::media::heaac
{

struct SbrEncoderSettings {
    int sbrRate = 48000;
    int channels = 1; // 1: single channel element, 2: channel pair element
    SbrHeader header;
    int freqRes = 1; // frequency resolution of every envelope
    int maxEnvelopes = 4; // 1, 2 or 4
    bool allowCoupling = true; // code a pair as level + balance when that is shorter
    double maxNoiseFloor = 4.0; // largest noise-to-copy ratio Q sent
    int headerInterval = 23; // frames from one header to the next
};

// The SBR side of one channel element: analyses the full-rate signal and
// writes, for each AAC packet, the sbr_extension_data that goes into the
// packet's fill element. The SBR data of packet j describes encoder slots
// 32·(j − 1) − 6 … 32·(j − 1) + 25, which lines the decoder's high band up
// with its core output.
class SbrEncoder
{
public:
    SbrEncoder(const SbrEncoderSettings& settings, const SbrFrequencyTables& tables);

    const SbrFrequencyTables& tables() const { return tables_; }
    const SbrEncoderSettings& settings() const { return settings_; }

    // Full-rate planar samples, one pointer per channel.
    void analyse(const float* const* planar, int frames);
    int64_t analysedSlots() const { return channels_.front()->qmf.end(); }

    static int64_t frameStartSlot(int64_t packetIndex) { return 32 * (packetIndex - 1) - 6; }

    // The payload for packet `packetIndex`; `psData`, when given, is carried
    // in the extension block (single channel element only).
    BitWriter encodeFrame(int64_t packetIndex, const BitWriter* psData = nullptr);

private:
    struct Channel {
        explicit Channel(const SbrFrequencyTables& tables, double maxNoiseFloor)
            : tonality(tables, maxNoiseFloor)
        {
        }
        QmfAnalysis analysis;
        SbrSlotBuffer qmf;
        std::vector<float> pending; // input not yet making a whole slot
        SbrTonalityEstimator tonality;
        SbrDeltaHistory history;
    };
    struct Measured {
        std::vector<std::vector<double>> energies; // [envelope][band]
        SbrTonalityEstimate tonality;
    };
    struct Coded {
        SbrCodedChannel data;
        std::vector<int> invfModes;
        std::vector<bool> sinusoids;
    };

    Coded codeAlone(
        const Measured& measured, const SbrGrid& grid, const SbrDeltaHistory& history) const;
    std::pair<Coded, Coded> codeCoupled(
        const Measured& left, const Measured& right, const SbrGrid& grid) const;
    std::vector<std::vector<double>> energiesToSend(
        const Measured& measured, const SbrGrid& grid, const std::vector<double>& noiseFloor) const;
    int noiseBandOf(int freqRes, int band) const;
    static void writeExtension(BitWriter& out, const BitWriter& psData);

    SbrEncoderSettings settings_;
    SbrFrequencyTables tables_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<int> noiseBandHigh_;
    std::vector<int> noiseBandLow_;
    SbrDecoderModel highModel_;
    SbrDecoderModel lowModel_;
};

} // namespace platform::media::heaac
