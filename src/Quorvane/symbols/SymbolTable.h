#pragma once

#include <QByteArray>
#include <QString>

namespace Quorvane
{

// One symbol of the window: how the desktop's icon theme names it (empty
// when no theme icon fits) and our own drawing, an SVG body on a 24 × 24
// grid in which "C" stands for the colour it is drawn in.
struct SymbolShape {
    QString themeName;
    QByteArray svgBody;
};

// The drawing for a symbol name ("video", "xmark.circle.fill", …), or null
// when the table has none.
const SymbolShape* findSymbolShape(const QString& name);

} // namespace Quorvane
