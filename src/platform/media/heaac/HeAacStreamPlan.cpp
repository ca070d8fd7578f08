#include "platform/media/heaac/HeAacStreamPlan.h"

#include "platform/media/heaac/SbrTuningTable.h"

#include <algorithm>
#include <cmath>

namespace platform::media::heaac
{

namespace
{

// What SBR and PS side information costs, as budgeted against the core.
constexpr int64_t kSbrBitsPerChannel = 2000;
constexpr int64_t kPsBits = 1500;
constexpr int64_t kMinCoreBitsPerChannel = 8000;

const SbrTuningRow* tuningRow(int sbrRate, int coreChannels, int64_t bitRate)
{
    const SbrTuningRow* lowest = nullptr;
    const SbrTuningRow* highest = nullptr;
    for (const SbrTuningRow& row : sbrTuningRows()) {
        if (row.sbrRate != sbrRate || row.coreChannels != coreChannels)
            continue;
        if (bitRate >= row.bitRateFrom && bitRate < row.bitRateTo)
            return &row;
        if (!lowest || row.bitRateFrom < lowest->bitRateFrom)
            lowest = &row;
        if (!highest || row.bitRateTo > highest->bitRateTo)
            highest = &row;
    }
    if (!lowest)
        return nullptr;
    // Rates beyond the table keep its last row; the core takes the rest.
    return bitRate < lowest->bitRateFrom ? lowest : highest;
}

// The most the core usefully spends per second. An AAC frame holds at most
// 6144 bits per channel (6 bits per sample), but FFmpeg's AAC encoder, even
// on full-band noise, spends no more than about 5.4 to 5.5 bits per sample
// on one channel and 5.0 per channel on two at core rates from 22.05 kHz,
// and 4.2 to 4.4 below. A core set above that writes no more, and the stream
// would fall short of the rate it announces.
int64_t coreCeiling(int outputRate, int coreChannels)
{
    const int coreRate = outputRate / 2;
    const double bitsPerSample = coreRate < 22050 ? 4.2 : (coreChannels == 1 ? 5.4 : 5.0);
    return static_cast<int64_t>(bitsPerSample * coreRate) * coreChannels;
}

} // namespace

std::pair<int64_t, int64_t> HeAacStreamPlan::codableBitRates(
    int outputRate, int channels, bool parametricStereo)
{
    const int coreChannels = parametricStereo ? 1 : channels;
    const int64_t sideBits = kSbrBitsPerChannel * coreChannels + (parametricStereo ? kPsBits : 0);
    return { sideBits + kMinCoreBitsPerChannel * coreChannels,
        sideBits + coreCeiling(outputRate, coreChannels) };
}

std::optional<HeAacStreamPlan> HeAacStreamPlan::make(
    int outputRate, int channels, int64_t bitRate, bool parametricStereo, QString* why)
{
    auto reject = [&](const QString& text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (channels < 1 || channels > 2) {
        return reject(QStringLiteral("HE-AAC encoding supports mono and stereo input only, not %1 "
                                     "channels")
                          .arg(channels));
    }
    if (parametricStereo && channels != 2)
        return reject(QStringLiteral("HE-AAC v2 needs stereo input"));
    if (parametricStereo && outputRate > 48000) {
        return reject(QStringLiteral("HE-AAC v2 supports sample rates up to 48000 Hz, not %1 Hz")
                          .arg(outputRate));
    }

    HeAacStreamPlan plan;
    plan.outputRate = outputRate;
    plan.inputChannels = channels;
    plan.parametricStereo = parametricStereo;
    plan.coreChannels = parametricStereo ? 1 : channels;
    plan.bitRate = bitRate > 0 ? bitRate : (parametricStereo ? 32000 : 32000 * channels);

    const SbrTuningRow* row = tuningRow(outputRate, plan.coreChannels, plan.bitRate);
    if (!row) {
        return reject(QStringLiteral("HE-AAC encoding does not support a sample rate of %1 Hz")
                          .arg(outputRate));
    }

    SbrEncoderSettings& sbr = plan.sbr;
    sbr.sbrRate = outputRate;
    sbr.channels = plan.coreChannels;
    sbr.header.ampRes = 1;
    sbr.header.startFreq = row->startFreq;
    sbr.header.stopFreq = row->stopFreq;
    sbr.header.freqScale = row->freqScale;
    sbr.header.alterScale = 1;
    sbr.header.noiseBands = row->noiseBands;
    sbr.header.interpolFreq = 0;
    const int64_t lowResolutionLimit = plan.coreChannels == 1 ? 20000 : 28000;
    sbr.freqRes = plan.bitRate <= lowResolutionLimit ? 0 : 1;
    sbr.allowCoupling = row->stereoMode == 2 || row->stereoMode == 3;
    sbr.maxNoiseFloor = std::max(1.0, 2.0 * std::pow(10.0, row->noiseMaxLevelDb / 10.0));
    sbr.headerInterval = std::max(1, (outputRate + 2047) / 2048);

    const std::optional<SbrFrequencyTables> tables
        = SbrFrequencyTables::derive(outputRate, sbr.header);
    if (!tables || !tables->safe())
        return reject(QStringLiteral("No usable SBR set-up for %1 Hz").arg(outputRate));
    plan.tables = *tables;

    if (parametricStereo) {
        for (const PsTuningRow& ps : psTuningRows()) {
            if (plan.bitRate >= ps.bitRateFrom)
                plan.psParameterBands = ps.parameterBands;
        }
    }

    const int64_t sideBits
        = kSbrBitsPerChannel * plan.coreChannels + (parametricStereo ? kPsBits : 0);
    plan.coreBitRate = std::clamp(plan.bitRate - sideBits,
        kMinCoreBitsPerChannel * plan.coreChannels, coreCeiling(outputRate, plan.coreChannels));
    return plan;
}

} // namespace platform::media::heaac
