#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace Quorvane::FileSymbols
{

// A file's type symbol (a name for Quorvane/symbols) and its colour, by the
// file's extension in lower case.
struct TypeSymbol {
    QString name;
    QColor color;
};
TypeSymbol typeSymbolFor(const QString& path, const QPalette& palette);

} // namespace Quorvane::FileSymbols
