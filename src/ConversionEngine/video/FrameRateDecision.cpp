/*
 * Fixes the frame-rate mode for a conversion and prints the decision to the console.
 * decideFrameRateMode runs first, with the source track's nominal rate. announceFrameRateSchedule
 * runs later, once the output width and height are known.
 */
#include "ConversionEngine/video/FrameRateDecision.h"

#include "ConversionEngine/ConsoleText.h"
#include "platform/foundation/Console.h"

#include <cmath>

namespace ConversionEngine
{

FrameRateMode decideFrameRateMode(VideoFrameRate requested, float sourceNominalRate)
{
    if (requested == VideoFrameRate::source)
        return FrameRateMode::keepSource;

    // A NaN or infinite nominal rate counts as 0. For example, 60 requested from 29.97 up-samples,
    // 24 from 25 down-samples, and 25 from 25 down-samples too.
    const float sourceRate = std::isfinite(sourceNominalRate) ? sourceNominalRate : 0.0f;
    const bool upsampling = numericValue(requested) > static_cast<double>(sourceRate);

    using platform::foundation::Console;
    Console::line(QStringLiteral("🎬 Frame rate conversion: ") + shortestText(sourceRate)
        + QStringLiteral(" fps → ") + displayName(requested));
    Console::line(QStringLiteral("   Mode: ")
        + (upsampling ? QStringLiteral("UPSAMPLING (frame duplication)")
                      : QStringLiteral("DOWNSAMPLING (frame dropping)")));
    return upsampling ? FrameRateMode::upsampling : FrameRateMode::downsampling;
}

void announceFrameRateSchedule(FrameRateMode mode, int width, int height, VideoFrameRate requested)
{
    using platform::foundation::Console;
    // Keep-source prints nothing, up-sampling prints one line, and only down-sampling adds the
    // output size and rate.
    if (mode == FrameRateMode::upsampling) {
        Console::line(QStringLiteral("🎬 Created frame-rate schedule for upsampling"));
    } else if (mode == FrameRateMode::downsampling) {
        Console::line(QStringLiteral("🎬 Using frame-rate schedule for downsampling"));
        Console::line(QStringLiteral("🎬 Frame-rate schedule configured: ") + QString::number(width)
            + QStringLiteral("×") + QString::number(height) + QStringLiteral(" @ ")
            + displayName(requested));
    }
}

} // namespace ConversionEngine
