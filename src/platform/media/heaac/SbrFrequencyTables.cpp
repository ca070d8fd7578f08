/*
 * Derives the band tables a decoder builds from an SBR header. The start band k0 comes from the
 * rate class and bs_start_freq, the stop band k2 from bs_stop_freq, and a linear or logarithmic
 * master table spans them. The crossover then cuts the high, low and noise tables out of the
 * master table before patches and limiter bands are built. Each stage returns no value where the
 * decoder would reject the header. The order of stages is required: patches need the master table,
 * kx and m, and the limiter needs the low table and the patch widths.
 */
#include "platform/media/heaac/SbrFrequencyTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace platform::media::heaac
{

namespace
{

// bs_start_freq → offset from the lowest start band, per SBR rate class.
const std::array<int, 16>* startOffsets(int sbrRate)
{
    static constexpr std::array<int, 16> rate16000 { -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4,
        5, 6, 7 };
    static constexpr std::array<int, 16> rate22050 { -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9,
        11, 13 };
    static constexpr std::array<int, 16> rate24000 { -5, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11,
        13, 16 };
    static constexpr std::array<int, 16> rate32000 { -6, -4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11,
        13, 16 };
    static constexpr std::array<int, 16> rate44100to64000 { -4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9,
        11, 13, 16, 20 };
    static constexpr std::array<int, 16> rate88200up { -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13,
        16, 20, 24 };
    // Rates not listed here give nullptr, which derive rejects.
    switch (sbrRate) {
    case 16000:
        return &rate16000;
    case 22050:
        return &rate22050;
    case 24000:
        return &rate24000;
    case 32000:
        return &rate32000;
    case 44100:
    case 48000:
    case 64000:
        return &rate44100to64000;
    case 88200:
    case 96000:
    case 128000:
    case 176400:
    case 192000:
        return &rate88200up;
    default:
        return nullptr;
    }
}

// Splits [start, stop) into `count` integer widths on a geometric grid.
std::vector<int> makeBands(int start, int stop, int count)
{
    std::vector<int> widths;
    if (count <= 0)
        return widths;
    // Borders are start·ratio^i rounded, and the last width takes what is left, so the widths sum
    // to stop − start; e.g. 8 to 32 in 2 bands gives ratio 2 and widths 8, 16. Rounding can yield
    // zero widths, which callers check.
    const double ratio = std::pow(static_cast<double>(stop) / start, 1.0 / count);
    int previous = start;
    double product = start;
    for (int i = 1; i < count; ++i) {
        product *= ratio;
        const int present = static_cast<int>(std::lround(product));
        widths.push_back(present - previous);
        previous = present;
    }
    widths.push_back(stop - previous);
    return widths;
}

bool allPositive(const std::vector<int>& widths)
{
    return std::all_of(widths.begin(), widths.end(), [](int w) { return w > 0; });
}

std::optional<std::vector<int>> linearMaster(int k0, int k2, int alterScale)
{
    const int dk = alterScale ? 2 : 1;
    // The band count is always even. Example k0 = 10, k2 = 31: with dk = 1, 21 >> 1 << 1 = 20
    // bands, and the remaining 1 widens the last band to 2. With dk = 2, (21 + 2) >> 2 << 1 = 10
    // bands of 2, and the last band becomes 3.
    const int bands = ((k2 - k0 + (dk & 2)) >> dk) << 1;
    if (bands <= 0)
        return std::nullopt;
    std::vector<int> widths(static_cast<size_t>(bands), dk);
    int difference = k2 - (k0 + bands * dk);
    // A negative remainder narrows the leading bands by one each, e.g. k0 = 10, k2 = 29, dk = 2
    // makes the first band 1 wide.
    for (int i = 0; difference < 0 && i < bands; ++i, ++difference)
        widths[static_cast<size_t>(i)] -= 1;
    if (difference > 0)
        widths.back() += difference;
    if (!allPositive(widths))
        return std::nullopt;
    std::vector<int> master { k0 };
    for (int w : widths)
        master.push_back(master.back() + w);
    return master;
}

std::optional<std::vector<int>> logarithmicMaster(int k0, int k2, int freqScale, int alterScale)
{
    static constexpr std::array<int, 4> bandsPerOctave { 0, 12, 10, 8 };
    const double halfBands = bandsPerOctave[static_cast<size_t>(freqScale)] / 2.0;
    // Two regions when k2 / k0 exceeds 110 / 49; e.g. k0 = 10, k2 = 30 gives 1470 > 1100, so k1 =
    // 20.
    const bool twoRegions = 49 * k2 > 110 * k0;
    const int k1 = twoRegions ? 2 * k0 : k2;

    // Half the per-octave count is rounded and then doubled, keeping the count even; freqScale 1
    // over one octave gives 2·6 = 12 bands.
    const int bands0 = 2 * static_cast<int>(std::lround(halfBands * std::log2(double(k1) / k0)));
    if (bands0 <= 0)
        return std::nullopt;
    std::vector<int> widths0 = makeBands(k0, k1, bands0);
    // Ascending order puts the narrow bands at the low end of the region.
    std::sort(widths0.begin(), widths0.end());
    if (!allPositive(widths0))
        return std::nullopt;

    std::vector<int> widths1;
    if (twoRegions) {
        const double warp = alterScale ? 1.3 : 1.0;
        // alterScale divides the second region's band count by 1.3, making its bands wider.
        const int bands1
            = 2 * static_cast<int>(std::lround(halfBands * std::log2(double(k2) / k1) / warp));
        widths1 = makeBands(k1, k2, bands1);
        if (widths1.empty())
            return std::nullopt;
        const int max0 = *std::max_element(widths0.begin(), widths0.end());
        // When the upper region's narrowest band is narrower than the lower region's widest band,
        // width moves from its widest band to its narrowest, capped at half their gap; e.g. {2, 3,
        // 6} with max0 = 3 becomes {3, 3, 5}.
        if (*std::min_element(widths1.begin(), widths1.end()) < max0) {
            std::sort(widths1.begin(), widths1.end());
            const int change
                = std::min(max0 - widths1.front(), (widths1.back() - widths1.front()) / 2);
            widths1.front() += change;
            widths1.back() -= change;
        }
        std::sort(widths1.begin(), widths1.end());
        if (!allPositive(widths1))
            return std::nullopt;
    }

    std::vector<int> master { k0 };
    for (int w : widths0)
        master.push_back(master.back() + w);
    for (int w : widths1)
        master.push_back(master.back() + w);
    return master;
}

// How the decoder copies low bands up into [kx, kx + m): fills widths and
// source starts; false when the decoder would reject the header.
bool buildPatches(int sbrRate, SbrFrequencyTables& t)
{
    const int nMaster = static_cast<int>(t.master.size()) - 1;
    // Rounded division, e.g. (2048000 + 24000) / 48000 = 43 at 48 kHz.
    const int goal = (2048000 + sbrRate / 2) / sbrRate;
    int usb = t.kx;
    int msb = t.k0;
    int k = nMaster;
    // When goal lies inside the SBR range, patch searches first aim at the first master border at
    // or above it; otherwise they aim at the top.
    if (goal < t.kx + t.m) {
        k = 0;
        while (t.master[static_cast<size_t>(k)] < goal)
            ++k;
    }
    int sb = 0;
    // Loop bound; if the top is not reached within it, the check after the loop rejects the
    // tables.
    for (int guard = 0; guard < 64; ++guard) {
        // The decoder refuses to look for a seventh patch (a sixth found in
        // the last step is kept).
        if (t.patchWidths.size() > 5)
            return false;
        int i = k;
        sb = t.master[static_cast<size_t>(i)];
        int odd = (sb + t.k0) & 1;
        // Steps down the master table to the highest border that can still be copied from below k0
        // with matching parity, failing when no border is left.
        while (sb > t.k0 - 1 + msb - odd) {
            if (--i < 0)
                return false;
            sb = t.master[static_cast<size_t>(i)];
            odd = (sb + t.k0) & 1;
        }
        // A new patch starts its source at k0 − odd − width and moves usb and msb up to its end;
        // an empty step widens the next search by resetting msb to kx.
        const int width = std::max(sb - usb, 0);
        if (width > 0) {
            t.patchWidths.push_back(width);
            t.patchStarts.push_back(t.k0 - odd - width);
            usb = sb;
            msb = sb;
        } else {
            msb = t.kx;
        }
        // Once the aimed-at border is within 3 bands, the next search aims at the top of the
        // range.
        if (t.master[static_cast<size_t>(k)] - sb < 3)
            k = nMaster;
        if (sb == t.kx + t.m)
            break;
    }
    if (sb != t.kx + t.m)
        return false;
    // Dropping a narrow last patch leaves the widths short of m, which patchesCoverRange then
    // reports as false.
    if (t.patchWidths.size() > 1 && t.patchWidths.back() < 3) {
        t.patchWidths.pop_back();
        t.patchStarts.pop_back();
    }
    t.patchesCoverRange = std::accumulate(t.patchWidths.begin(), t.patchWidths.end(), 0) == t.m;
    return true;
}

void buildLimiter(int limiterBands, SbrFrequencyTables& t)
{
    // limiterBands 0 keeps a single limiter band over the whole SBR range.
    if (limiterBands == 0) {
        t.limiter = { t.kx, t.kx + t.m };
        return;
    }
    static constexpr std::array<double, 4> bandsPerOctave { 0.0, 1.2, 2.0, 3.0 };
    std::vector<int> borders { t.kx };
    for (int w : t.patchWidths)
        borders.push_back(borders.back() + w);
    auto isPatchBorder = [&](int band) {
        return std::find(borders.begin(), borders.end(), band) != borders.end();
    };

    // Candidate borders are the low-resolution table plus the inner patch borders; kx and the top
    // are already in the low table, and duplicates are removed below.
    std::vector<int> limiter = t.low;
    limiter.insert(limiter.end(), borders.begin() + 1, borders.end() - 1);
    std::sort(limiter.begin(), limiter.end());
    // E.g. limiterBands 2 gives 2^0.245 ≈ 1.185, so the pair 20, 22 (22 < 23.7) is merged.
    const double minRatio = std::pow(2.0, 0.49 / bandsPerOctave[static_cast<size_t>(limiterBands)]);
    size_t k = 1;
    while (k < limiter.size()) {
        const int lower = limiter[k - 1];
        const int upper = limiter[k];
        if (upper >= lower * minRatio) {
            ++k;
        } else if (upper == lower || !isPatchBorder(upper)) {
            limiter.erase(limiter.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (!isPatchBorder(lower)) {
            limiter.erase(limiter.begin() + static_cast<std::ptrdiff_t>(k - 1));
        } else {
            ++k;
        }
    }
    t.limiter = limiter;
}

} // namespace

std::optional<SbrFrequencyTables> SbrFrequencyTables::derive(int sbrRate, const SbrHeader& header)
{
    const std::array<int, 16>* offsets = startOffsets(sbrRate);
    // Every header field used as a table index is range-checked first.
    if (!offsets || header.startFreq < 0 || header.startFreq > 15 || header.stopFreq < 0
        || header.stopFreq > 15 || header.freqScale < 0 || header.freqScale > 3)
        return std::nullopt;

    SbrFrequencyTables t;
    // Example at 48000: reference 4000 gives startMin (512000 + 24000) / 48000 = 11 and stopMin
    // (1024000 + 24000) / 48000 = 21.
    const int reference = sbrRate < 32000 ? 3000 : sbrRate < 64000 ? 4000 : 5000;
    const int startMin = (reference * 128 + sbrRate / 2) / sbrRate;
    const int stopMin = (reference * 256 + sbrRate / 2) / sbrRate;
    t.k0 = startMin + (*offsets)[static_cast<size_t>(header.startFreq)];
    if (header.stopFreq < 14) {
        // k2 is stopMin plus the first stopFreq of 13 sorted geometric steps from stopMin to 64;
        // stopFreq 14 and 15 give 2·k0 and 3·k0 instead.
        std::vector<int> steps = makeBands(stopMin, 64, 13);
        std::sort(steps.begin(), steps.end());
        t.k2 = stopMin + std::accumulate(steps.begin(), steps.begin() + header.stopFreq, 0);
    } else {
        t.k2 = (header.stopFreq == 14 ? 2 : 3) * t.k0;
    }
    t.k2 = std::min(t.k2, 64);
    const int maxRange = sbrRate <= 32000 ? 48 : sbrRate == 44100 ? 35 : 32;
    if (t.k2 - t.k0 > maxRange || t.k2 <= t.k0)
        return std::nullopt;

    const std::optional<std::vector<int>> master = header.freqScale == 0
        ? linearMaster(t.k0, t.k2, header.alterScale)
        : logarithmicMaster(t.k0, t.k2, header.freqScale, header.alterScale);
    if (!master)
        return std::nullopt;
    t.master = *master;
    const int nMaster = static_cast<int>(t.master.size()) - 1;
    // The crossover must leave at least one high-resolution band.
    if (header.xoverBand >= nMaster)
        return std::nullopt;

    t.high.assign(t.master.begin() + header.xoverBand, t.master.end());
    t.kx = t.high.front();
    t.m = t.high.back() - t.kx;
    if (t.kx > 32 || t.kx + t.m > 64)
        return std::nullopt;

    const int nHigh = t.nHigh();
    // nLow is nHigh / 2 rounded up. With nHigh odd the first low band is a single high band, e.g.
    // nHigh 5 gives borders high[0], high[1], high[3], high[5].
    const int nLow = (nHigh + 1) / 2;
    t.low.push_back(t.high.front());
    for (int i = 1; i <= nLow; ++i)
        t.low.push_back(t.high[static_cast<size_t>(2 * i - (nHigh & 1))]);

    int nNoise = 1;
    if (header.noiseBands > 0) {
        // noiseBands 0 always gives one noise band; otherwise the count is rounded from bands per
        // octave and is at least 1.
        nNoise = std::max(
            1, static_cast<int>(std::lround(header.noiseBands * std::log2(double(t.k2) / t.kx))));
    }
    if (nNoise > 5)
        return std::nullopt;
    t.noise.push_back(t.low.front());
    for (int i = 1, j = 0; i <= nNoise; ++i) {
        // Spreads the remaining low bands evenly over the remaining noise bands; e.g. nLow 6,
        // nNoise 2 gives j = 3 and then 6, so borders low[0], low[3], low[6].
        j += (nLow - j) / (nNoise + 1 - i);
        t.noise.push_back(t.low[static_cast<size_t>(j)]);
    }

    if (!buildPatches(sbrRate, t))
        return std::nullopt;
    buildLimiter(header.limiterBands, t);
    return t;
}

} // namespace platform::media::heaac
