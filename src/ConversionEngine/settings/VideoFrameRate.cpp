/*
 * Answers every question about an output frame rate from one table: facts() holds each rate's
 * frames per second, exact frame duration and category, and the public getters each pick one field
 * from it. videoFrameRateFromNumeric goes the other way, matching a measured rate against the
 * table's numbers.
 */
#include "ConversionEngine/settings/VideoFrameRate.h"

#include <cmath>

namespace ConversionEngine
{

namespace
{
struct RateFacts {
    double fps;
    platform::media::MediaTime duration;
    FrameRateCategory category;
};

// The fps column is a rounded decimal used for matching and display; the duration column is the
// exact rational used for timing.
RateFacts facts(VideoFrameRate rate)
{
    using platform::media::MediaTime;
    switch (rate) {
    case VideoFrameRate::source:
        return { 0.0, MediaTime::invalid(), FrameRateCategory::source };
    case VideoFrameRate::fps23976:
        return { 23.976, MediaTime(1001, 24000), FrameRateCategory::cinema };
    case VideoFrameRate::fps24:
        return { 24.0, MediaTime(1, 24), FrameRateCategory::cinema };
    case VideoFrameRate::fps25:
        return { 25.0, MediaTime(1, 25), FrameRateCategory::pal };
    case VideoFrameRate::fps2997:
        return { 29.97, MediaTime(1001, 30000), FrameRateCategory::ntsc };
    case VideoFrameRate::fps30:
        return { 30.0, MediaTime(1, 30), FrameRateCategory::ntsc };
    case VideoFrameRate::fps50:
        return { 50.0, MediaTime(1, 50), FrameRateCategory::pal };
    case VideoFrameRate::fps5994:
        return { 59.94, MediaTime(1001, 60000), FrameRateCategory::ntsc };
    case VideoFrameRate::fps60:
        return { 60.0, MediaTime(1, 60), FrameRateCategory::ntsc };
    }
    // Reached only for a value outside the enum, which is treated like source.
    return { 0.0, MediaTime::invalid(), FrameRateCategory::source };
}
} // namespace

QString displayName(VideoFrameRate rate)
{
    if (rate == VideoFrameRate::source)
        return QStringLiteral("Source");
    return rawValue(rate) + QStringLiteral(" fps");
}

double numericValue(VideoFrameRate rate)
{
    return facts(rate).fps;
}

platform::media::MediaTime frameDuration(VideoFrameRate rate)
{
    return facts(rate).duration;
}

FrameRateCategory category(VideoFrameRate rate)
{
    return facts(rate).category;
}

VideoFrameRate videoFrameRateFromNumeric(double fps)
{
    // std::round rounds halves away from zero.
    const double rounded = std::round(fps * 1000.0) / 1000.0;
    // Example: 24000/1001 = 23.976024 becomes 23976.024, rounds to 23976, and 23.976 then equals
    // fps23976's number exactly; 25.01 matches nothing and gives source.
    for (VideoFrameRate rate : allCases<VideoFrameRate>()) {
        if (rate != VideoFrameRate::source && numericValue(rate) == rounded)
            return rate;
    }
    return VideoFrameRate::source;
}

} // namespace ConversionEngine
