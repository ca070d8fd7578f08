/*
 * Decides the encoded picture size from the source sides and an optional resolution preset,
 * keeping every result whole, even and below 65536 pixels a side, and prints the choice.
 */
#include "ConversionEngine/video/VideoOutputDimensions.h"

#include "ConversionEngine/ConsoleText.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "platform/foundation/Console.h"

#include <cmath>
#include <limits>

namespace ConversionEngine
{

namespace
{

using platform::foundation::Console;

const QString times = QStringLiteral("×");

// Encoders take far less than this; larger sizes only come from broken headers.
constexpr double largestSide = 1 << 16;

[[noreturn]] void invalidDimensions()
{
    throw ConversionError::invalidFileStructure(QStringLiteral("Invalid video dimensions"));
}

// A side as a whole pixel count, truncated toward zero.
int wholePixels(double side)
{
    // Sides of 65536 and above, or not finite, throw before the int cast, which could otherwise
    // overflow.
    if (!std::isfinite(side) || side >= largestSide)
        invalidDimensions();
    return static_cast<int>(std::trunc(side));
}

// Drops the lowest bit; a side of 0 or 1 becomes 2 so the encoder gets a picture.
int evenSide(int side)
{
    // Clearing bit 0 rounds down: 1919 gives 1918, and 1 gives 0, which becomes 2.
    const int even = side & ~1;
    return even > 0 ? even : 2;
}

QString sizeText(int width, int height)
{
    return QString::number(width) + times + QString::number(height);
}

} // namespace

VideoDimensions outputDimensions(
    double sourceWidth, double sourceHeight, std::optional<VideoResolution> resolution)
{
    // Rejected before truncation, so 0.5 or NaN never turns into a side of 0.
    if (!std::isfinite(sourceWidth) || !std::isfinite(sourceHeight) || sourceWidth < 1.0
        || sourceHeight < 1.0)
        invalidDimensions();
    const int sourceW = wholePixels(sourceWidth);
    const int sourceH = wholePixels(sourceHeight);

    if (!resolution) {
        const VideoDimensions result { evenSide(sourceW), evenSide(sourceH) };
        if (result.width != sourceW || result.height != sourceH)
            Console::line(QStringLiteral("⚠️ Adjusted odd dimensions: ")
                + sizeText(sourceW, sourceH) + QStringLiteral(" → ")
                + sizeText(result.width, result.height));
        Console::line(
            QStringLiteral("🎯 Using source dimensions: ") + sizeText(result.width, result.height));
        return result;
    }

    const QSizeF target = dimensions(*resolution);
    const int targetW = static_cast<int>(target.width());
    const int targetH = static_cast<int>(target.height());
    // Compared before truncation, so 1920.4 × 1080 is no exact match, though the aspect test below
    // may still take the preset.
    if (sourceWidth == target.width() && sourceHeight == target.height()) {
        Console::line(QStringLiteral("🎯 Using target dimensions: ") + sizeText(targetW, targetH)
            + QStringLiteral(" (exact match)"));
        return { targetW, targetH };
    }

    const double aspectRatio = sourceWidth / sourceHeight;
    // For example, 1280 × 720 against a 1920 × 1080 preset has the same ratio and is scaled
    // straight to the preset.
    if (std::fabs(aspectRatio - target.width() / target.height()) < 0.001) {
        Console::line(QStringLiteral("🎯 Using target dimensions: ") + sizeText(targetW, targetH)
            + QStringLiteral(" (will scale from ") + sizeText(sourceW, sourceH)
            + QStringLiteral(")"));
        return { targetW, targetH };
    }

    // Worked through for 1080 × 1920 against a 1080-tall preset: 0.5625 × 1080 = 607.5 truncates
    // to 607 and is made even as 606; the preset's height is only made even, and its width is not
    // used.
    const VideoDimensions result { evenSide(wholePixels(aspectRatio * target.height())),
        evenSide(targetH) };
    Console::line(QStringLiteral("🎯 Scaled dimensions to maintain aspect ratio: ")
        + sizeText(result.width, result.height) + QStringLiteral(" (AR: ")
        + shortestText(aspectRatio) + QStringLiteral(")"));
    Console::line(QStringLiteral("   Source: ") + sizeText(sourceW, sourceH)
        + QStringLiteral(", Target preset: ") + shortestText(target.width()) + times
        + shortestText(target.height()));
    return result;
}

} // namespace ConversionEngine
