#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace Quorvane
{

// The symbols that the settings header and the help sidebar show, drawn from
// our own small vector shapes in one colour (the accent, as these icons are
// tinted), so they look the same with or without a desktop icon theme.
// `symbolName` is one of: "play.circle", "speaker.wave.3", "video",
// "slider.horizontal.3", "waveform", "info.square", "gear",
// "exclamationmark.triangle", "info.circle"; any other name gives a null icon.
QIcon shellSymbolIcon(const QString& symbolName, const QColor& color, int pointSize);

} // namespace Quorvane
