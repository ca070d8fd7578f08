/*
 * Prints one console warning when the reader stopped at a truncated file, with the seconds it
 * managed to read; otherwise prints nothing.
 */
#include "ConversionEngine/source/CutShortSource.h"

#include "platform/foundation/Console.h"

namespace ConversionEngine
{

void announceCutShortSource(const platform::media::AssetReader& reader)
{
    const std::optional<platform::media::CutShortSource> cut = reader.cutShort();
    if (!cut)
        return;
    // One decimal: 12.34 s reads as 12.3.
    platform::foundation::Console::line(QStringLiteral("⚠️ ") + cut->description
        + QStringLiteral(" Converting the %1 s that could be read")
              .arg(QString::number(cut->secondsRead, 'f', 1)));
}

} // namespace ConversionEngine
