#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QPainter;
class QRectF;

namespace Quorvane::FileSymbols
{

// The few symbols the file list shows, drawn as vector shapes so that the
// card looks the same with or without an icon theme. Names follow the
// symbol names the window's design uses: "doc", "doc.on.doc", "doc.text",
// "video", "music.note", "photo", "plus.circle.fill", "xmark.circle.fill".
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

// A file's type symbol and its colour, by the file's extension in lower case.
struct TypeSymbol {
    QString name;
    QColor color;
};
TypeSymbol typeSymbolFor(const QString& path, const QPalette& palette);

} // namespace Quorvane::FileSymbols
