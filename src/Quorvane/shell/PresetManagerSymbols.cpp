/*
 * Makes the preset manager's small icons, either drawn from inline SVG in a chosen colour or taken
 * from the desktop icon theme. presetManagerSymbol looks the name up in a fixed table and returns
 * an empty icon for unknown names. drawnSymbol wraps the entry's body in a 16 by 16 svg element,
 * fills in the colour, and renders it into pixmaps at several sizes.
 */
#include "Quorvane/shell/PresetManagerSymbols.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace Quorvane
{

namespace
{

// Pairs a theme icon name with the drawing used when tinted, or when the theme lacks that icon.
struct Symbol {
    const char* themeName;
    const char* svgBody; // 16 x 16 drawing; COLOUR is replaced by the colour
};

const QHash<QString, Symbol>& symbols()
{
    // Built on the first call and reused afterwards; the keys are the names callers pass.
    static const QHash<QString, Symbol> table {
        { QStringLiteral("plus"),
            { "list-add",
                R"(<path d="M8 3v10M3 8h10" stroke="COLOUR" stroke-width="1.6" stroke-linecap="round"/>)" } },
        { QStringLiteral("minus"),
            { "list-remove",
                R"(<path d="M3 8h10" stroke="COLOUR" stroke-width="1.6" stroke-linecap="round"/>)" } },
        { QStringLiteral("arrow.clockwise"),
            { "view-refresh",
                R"(<path d="M12.9 9A5 5 0 1 1 11.5 4.4" fill="none" stroke="COLOUR" stroke-width="1.5" stroke-linecap="round"/>)"
                R"(<path d="M12.6 1.8V5.4H9" fill="none" stroke="COLOUR" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>)" } },
        { QStringLiteral("music.note"),
            { "audio-x-generic",
                R"(<ellipse cx="5.2" cy="12" rx="2.6" ry="2" fill="COLOUR"/>)"
                R"(<path d="M7.1 12V2.5l5.4 1.6v2.6L7.9 5.3" fill="none" stroke="COLOUR" stroke-width="1.4" stroke-linejoin="round"/>)" } },
        { QStringLiteral("video"),
            { "video-x-generic",
                R"(<rect x="1" y="4" width="9.5" height="8" rx="1.8" fill="COLOUR"/>)"
                R"(<path d="M11.3 7.2L15 5v6l-3.7-2.2z" fill="COLOUR"/>)" } },
        { QStringLiteral("slider.horizontal.3"),
            { "preferences-system",
                R"(<path d="M2 4h12M2 8h12M2 12h12" stroke="COLOUR" stroke-width="1.2" stroke-linecap="round"/>)"
                R"(<circle cx="5" cy="4" r="1.8" fill="COLOUR"/><circle cx="11" cy="8" r="1.8" fill="COLOUR"/>)"
                R"(<circle cx="7" cy="12" r="1.8" fill="COLOUR"/>)" } },
    };
    return table;
}

QIcon drawnSymbol(const Symbol& symbol, const QColor& colour)
{
    QByteArray svg
        = QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)")
        + QByteArray(symbol.svgBody) + QByteArrayLiteral("</svg>");
    // Each COLOUR placeholder becomes the colour as #rrggbb; alpha is dropped here and applied
    // below as painter opacity.
    svg.replace("COLOUR", colour.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QIcon icon;
    // Each size is rendered from the vector drawing, and QIcon uses the pixmap nearest the size it
    // is asked for.
    for (const int size : { 16, 24, 32, 48, 64 }) {
        QPixmap pixmap(size, size);
        // A new QPixmap's contents are undefined, so it is cleared before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setOpacity(colour.alphaF());
        renderer.render(&painter);
        // The painter is ended before addPixmap, so the drawing is finished in the pixmap that
        // gets stored.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon presetManagerSymbol(const QString& symbolName, const QColor& colour, bool tinted)
{
    const auto found = symbols().constFind(symbolName);
    if (found == symbols().constEnd())
        return {};
    const QIcon drawn = drawnSymbol(*found, colour);
    // A tinted icon always uses the drawing so its colour shows; otherwise the theme icon is
    // preferred and the drawing is only the fallback.
    if (tinted)
        return drawn;
    return QIcon::fromTheme(QString::fromLatin1(found->themeName), drawn);
}

} // namespace Quorvane
