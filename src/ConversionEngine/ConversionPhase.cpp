/*
 * Maps each conversion phase to its display text and back. The ordered array drives the reverse
 * lookup, which compares each phase's text in turn.
 */
#include "ConversionEngine/ConversionPhase.h"

namespace ConversionEngine
{

const std::array<ConversionPhase, 11>& allConversionPhases()
{
    // The order follows the enum declaration. Adding a phase means updating the size 11 here and
    // in the header, the array, and a case in rawValue.
    static const std::array<ConversionPhase, 11> phases {
        ConversionPhase::initializing,
        ConversionPhase::loading,
        ConversionPhase::analyzing,
        ConversionPhase::configuring,
        ConversionPhase::processingVideo,
        ConversionPhase::encodingFrames,
        ConversionPhase::processingAudio,
        ConversionPhase::finalizing,
        ConversionPhase::writing,
        ConversionPhase::verifying,
        ConversionPhase::completed,
    };
    return phases;
}

QString rawValue(ConversionPhase phase)
{
    switch (phase) {
    case ConversionPhase::initializing:
        return QStringLiteral("Initializing");
    case ConversionPhase::loading:
        return QStringLiteral("Loading File");
    case ConversionPhase::analyzing:
        return QStringLiteral("Analyzing Media");
    case ConversionPhase::configuring:
        return QStringLiteral("Configuring Export");
    case ConversionPhase::processingVideo:
        return QStringLiteral("Processing Video");
    case ConversionPhase::encodingFrames:
        return QStringLiteral("Encoding Frames");
    case ConversionPhase::processingAudio:
        return QStringLiteral("Processing Audio");
    case ConversionPhase::finalizing:
        return QStringLiteral("Finalizing");
    case ConversionPhase::writing:
        return QStringLiteral("Writing Output");
    case ConversionPhase::verifying:
        return QStringLiteral("Verifying Output");
    case ConversionPhase::completed:
        return QStringLiteral("Completed");
    }
    // This is reached only for a value outside the enumerators. The empty text it returns matches
    // no listed phase in the reverse lookup.
    return {};
}

std::optional<ConversionPhase> conversionPhaseFromRawValue(const QString& text)
{
    // A linear scan that builds each phase's text anew on every call. The match is exact and
    // case-sensitive, so "completed" finds none.
    for (ConversionPhase phase : allConversionPhases()) {
        if (rawValue(phase) == text)
            return phase;
    }
    return std::nullopt;
}

} // namespace ConversionEngine
