/*
 * Builds the AudioSpecificConfig bytes of an HE-AAC stream with a BitWriter.
 * makeAudioSpecificConfig writes object types, sampling frequencies and channel counts in one of
 * two layouts, always using half of outputRate for the core and the full outputRate for the
 * extension. samplingFrequencyIndex maps a rate to its table index or to the escape value 15. The
 * result is padded to a whole byte.
 */
#include "platform/media/heaac/HeAacAudioSpecificConfig.h"

#include "platform/media/heaac/HeAacBitWriter.h"

#include <array>
#include <cstddef>

namespace platform::media::heaac
{

namespace
{

constexpr int kAotAacLc = 2;
constexpr int kAotSbr = 5;
constexpr int kAotPs = 29;
constexpr uint32_t kSyncExtensionSbr = 0x2B7;
constexpr uint32_t kSyncExtensionPs = 0x548;

// Writes a 4-bit index; a rate outside the table takes index 15 and is followed by the rate itself
// in 24 bits, so 37000 writes 15 and then 37000.
void writeSamplingFrequency(BitWriter& out, int rate)
{
    const int index = samplingFrequencyIndex(rate);
    out.write(static_cast<uint32_t>(index), 4);
    if (index == 15)
        out.write(static_cast<uint32_t>(rate), 24);
}

// GASpecificConfig of a plain core: 1024-sample frames, no core coder, no extension.
void writeGaSpecificConfig(BitWriter& out)
{
    // One zero bit for each of the three flags named above.
    out.write(0, 3);
}

} // namespace

int samplingFrequencyIndex(int rate)
{
    static constexpr std::array<int, 13> rates { 96000, 88200, 64000, 48000, 44100, 32000, 24000,
        22050, 16000, 12000, 11025, 8000, 7350 };
    // Linear search with exact matches only, so 44000 returns 15 while 44100 returns 4.
    for (std::size_t i = 0; i < rates.size(); ++i) {
        if (rates[i] == rate)
            return static_cast<int>(i);
    }
    return 15;
}

std::vector<uint8_t> makeAudioSpecificConfig(
    SbrSignalling signalling, int outputRate, int coreChannels, bool parametricStereo)
{
    // Integer halving: an output of 48000 gives a core at 24000 (index 6), and the output itself
    // is written with index 3.
    const int coreRate = outputRate / 2;
    BitWriter out;
    // In this layout the extension object type comes first, with the core rate. It is followed by
    // the output rate as the extension frequency and by AAC-LC as the underlying type.
    if (signalling == SbrSignalling::Hierarchical) {
        out.write(parametricStereo ? kAotPs : kAotSbr, 5);
        writeSamplingFrequency(out, coreRate);
        out.write(static_cast<uint32_t>(coreChannels), 4);
        writeSamplingFrequency(out, outputRate);
        out.write(kAotAacLc, 5);
        writeGaSpecificConfig(out);
    } else {
        out.write(kAotAacLc, 5);
        writeSamplingFrequency(out, coreRate);
        out.write(static_cast<uint32_t>(coreChannels), 4);
        writeGaSpecificConfig(out);
        out.write(kSyncExtensionSbr, 11);
        out.write(kAotSbr, 5);
        out.write(1, 1); // sbrPresentFlag
        writeSamplingFrequency(out, outputRate);
        // The PS sync extension is written only for a mono core, and its flag records whether PS
        // is present.
        if (coreChannels == 1) {
            out.write(kSyncExtensionPs, 11);
            out.write(parametricStereo ? 1 : 0, 1);
        }
    }
    out.alignToByte();
    return out.bytes();
}

} // namespace platform::media::heaac
