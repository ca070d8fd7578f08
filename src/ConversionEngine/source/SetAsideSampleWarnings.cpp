/*
 * Turns each buffer's report of samples the reader silenced into at most one console warning per
 * kind for the lifetime of this object; the warned_ flags remember which kinds were already
 * announced.
 */
#include "ConversionEngine/source/SetAsideSampleWarnings.h"

#include "platform/foundation/Console.h"

#include <cmath>

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::media::UnsoundSamples;

void SetAsideSampleWarnings::note(const platform::media::SampleBuffer& buffer)
{
    const UnsoundSamples setAside = buffer.setAside();
    if (setAside.notFinite && !warned_.notFinite) {
        warned_.notFinite = true;
        Console::line(
            QStringLiteral("⚠️ The source holds samples that are not finite numbers (NaN or "
                           "infinity) - they are written as silence"));
    }
    if (setAside.tooLarge && !warned_.tooLarge) {
        warned_.tooLarge = true;
        // 20·log10 turns the amplitude limit into decibels above full scale, rounded to a whole
        // number for the message.
        const auto decibels
            = static_cast<int>(std::lround(20 * std::log10(UnsoundSamples::largestSample)));
        Console::line(QStringLiteral("⚠️ The source holds samples too large for the encoder (over ")
            + QString::number(decibels)
            + QStringLiteral(" dB above full scale) - they are written as silence"));
    }
}

} // namespace ConversionEngine
