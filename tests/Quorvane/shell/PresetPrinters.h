/*
 * Gives googletest readable printers for QString, QStringList and the preset types, so failed
 * preset manager assertions show text instead of raw bytes. Video and audio presets are wrapped in
 * AnyPreset, so one format prints the kind, the quoted name and the summary.
 */
#pragma once

#include "Quorvane/core/Presets.h"

#include <QStringList>

#include <ostream>

// Readable failure messages for the preset manager tests.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace Quorvane
{

inline void PrintTo(const AnyPreset& preset, std::ostream* os)
{
    *os << (preset.isVideo() ? "video " : "audio ") << '"' << preset.name().toStdString() << "\" "
        << preset.presetSummary().toStdString();
}

inline void PrintTo(const VideoPreset& preset, std::ostream* os)
{
    PrintTo(AnyPreset(preset), os);
}
inline void PrintTo(const AudioPreset& preset, std::ostream* os)
{
    PrintTo(AnyPreset(preset), os);
}

} // namespace Quorvane
