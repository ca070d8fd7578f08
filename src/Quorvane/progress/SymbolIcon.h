#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace Quorvane
{

// The progress views' symbols, drawn in one colour so they look the same
// with or without an icon theme. Unknown names draw a plain dot.
QPixmap symbolPixmap(const QString& name, const QColor& color, int size);

} // namespace Quorvane
