/*
 * Turns the --interlacing option into a yes, no or unknown choice, and works out from a file's own
 * analysis whether the bench should attach YADIF deinterlacing, giving none whenever the file
 * cannot be read.
 */
#include "Interlacing.h"

#include "ConversionEngine/source/MediaFile.h"

#include <exception>

namespace bench
{

std::optional<bool> makeProgressiveOption(const Options& options)
{
    const QString mode
        = options.value(QStringLiteral("interlacing"), QStringLiteral("make-progressive"));
    if (mode == QStringLiteral("make-progressive"))
        return true;
    if (mode == QStringLiteral("keep-original"))
        return false;
    // Any other spelling, a typo included, gives none so the caller can reject the option.
    return std::nullopt;
}

std::optional<ConversionEngine::DeinterlacingSettings> windowDeinterlacing(const QString& path)
{
    using namespace ConversionEngine;
    try {
        const MediaFile file = MediaFile::analyze(MediaFile::fromPath(path));
        const auto stream = file.primaryVideoStream();
        if (!stream || !stream->isInterlaced)
            return std::nullopt;
        return DeinterlacingSettings { true, DeinterlacingMethod::yadif, std::nullopt, true };
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace bench
