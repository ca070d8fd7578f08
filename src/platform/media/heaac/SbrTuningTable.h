#pragma once

#include <vector>

namespace platform::media::heaac
{

// The SBR set-up that suits a given output rate, core channel count and
// total bit rate (bitRateFrom inclusive, bitRateTo exclusive).
struct SbrTuningRow {
    int sbrRate;
    int coreChannels;
    int bitRateFrom;
    int bitRateTo;
    int startFreq;
    int stopFreq;
    int freqScale;
    int noiseBands;
    int stereoMode; // 0 mono, 1 left/right, 2 coupled, 3 switched per frame
    int noiseMaxLevelDb;
};

// Parametric-stereo resolution by total bit rate.
struct PsTuningRow {
    int bitRateFrom;
    int bitRateTo;
    int parameterBands; // 10 or 20
    int maxEnvelopes;
};

const std::vector<SbrTuningRow>& sbrTuningRows();
const std::vector<PsTuningRow>& psTuningRows();

} // namespace platform::media::heaac
