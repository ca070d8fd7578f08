/*
 * Writes an SbrHeader into the bit stream: the fixed fields, two presence flags, then each
 * optional group only when its flag is set. Each flag is set when any field in its group differs
 * from a default-constructed header, so a header that keeps the defaults costs only the fixed
 * bits.
 */
#include "platform/media/heaac/SbrHeader.h"

namespace platform::media::heaac
{

void SbrHeader::write(BitWriter& out) const
{
    // The defaults here are what a decoder assumes for an absent group. One differing field forces
    // the whole group to be written.
    const SbrHeader defaults;
    const bool extra1 = freqScale != defaults.freqScale || alterScale != defaults.alterScale
        || noiseBands != defaults.noiseBands;
    const bool extra2 = limiterBands != defaults.limiterBands
        || limiterGains != defaults.limiterGains || interpolFreq != defaults.interpolFreq
        || smoothingMode != defaults.smoothingMode;
    out.write(static_cast<uint32_t>(ampRes), 1);
    out.write(static_cast<uint32_t>(startFreq), 4);
    out.write(static_cast<uint32_t>(stopFreq), 4);
    out.write(static_cast<uint32_t>(xoverBand), 3);
    out.write(0, 2); // reserved
    out.write(extra1 ? 1 : 0, 1);
    out.write(extra2 ? 1 : 0, 1);
    // The groups go out in the order of their flags, which is the order a reader takes them.
    if (extra1) {
        out.write(static_cast<uint32_t>(freqScale), 2);
        out.write(static_cast<uint32_t>(alterScale), 1);
        out.write(static_cast<uint32_t>(noiseBands), 2);
    }
    if (extra2) {
        out.write(static_cast<uint32_t>(limiterBands), 2);
        out.write(static_cast<uint32_t>(limiterGains), 2);
        out.write(static_cast<uint32_t>(interpolFreq), 1);
        out.write(static_cast<uint32_t>(smoothingMode), 1);
    }
}

} // namespace platform::media::heaac
