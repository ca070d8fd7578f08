#pragma once

#include "platform/media/heaac/HeAacEncoder.h"

#include <cstdint>
#include <string>
#include <vector>

// Test signals, an FFmpeg decode of our packets, and the measurements the
// HE-AAC tests compare.
namespace heaac_test
{

// True in sanitizer builds, whose unoptimised code runs many times slower:
// the long-signal tests shorten their input there.
constexpr bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Interleaved float signals at `rate`, `seconds` long.
std::vector<float> pinkNoise(int rate, int channels, double seconds, float rms, unsigned seed);
std::vector<float> multiTone(
    int rate, int channels, double seconds, const std::vector<double>& hz, float amplitude);

struct Encoded {
    std::vector<uint8_t> audioSpecificConfig;
    std::vector<platform::media::HeAacPacket> packets;
    int priming = 0;
};
// Encodes in uneven chunks (as a reader hands them over) and flushes.
Encoded encode(const platform::media::HeAacConfig& config, const std::vector<float>& interleaved);

struct Decoded {
    int errors = 0; // packets FFmpeg refused
    int channels = 0;
    int sampleRate = 0;
    int profile = -1; // FF_PROFILE_AAC_*
    std::vector<float> samples; // interleaved
    int frames() const { return channels ? static_cast<int>(samples.size()) / channels : 0; }
};
// Decodes with FFmpeg's "aac" decoder, the AudioSpecificConfig as extradata.
Decoded decode(const Encoded& encoded);

// One channel of an interleaved signal, from `first` on (input alignment:
// decoded[t] belongs to input[t - priming]).
std::vector<float> channel(
    const std::vector<float>& interleaved, int channels, int index, int first = 0, int count = -1);

// Power in third-octave bands (centres from 50 Hz up) measured with a
// Hann-windowed 4096-point spectrum averaged over the signal.
struct Band {
    double low;
    double high;
    double power;
};
std::vector<Band> thirdOctaveBands(const std::vector<float>& signal, int rate);

// Power between `low` and `high` Hz in consecutive blocks of `block` samples.
std::vector<double> bandEnvelope(
    const std::vector<float>& signal, int rate, double low, double high, int block);

// Lag (in samples) of the cross-correlation peak of b against a, within ±maxLag.
int correlationLag(const std::vector<float>& a, const std::vector<float>& b, int maxLag);
double correlation(const std::vector<float>& a, const std::vector<float>& b);
double rmsDb(const std::vector<float>& signal); // dBFS

} // namespace heaac_test
