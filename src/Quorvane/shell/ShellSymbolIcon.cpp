/*
 * Draws a named shell symbol as an icon. Each name maps to SVG markup for a 24 × 24 view box. The
 * colour placeholder in that markup is replaced by the requested colour before the markup is
 * wrapped in an svg element and rendered by QSvgRenderer. The drawing goes into a transparent
 * pixmap sized for the application's device pixel ratio.
 */
#include "Quorvane/shell/ShellSymbolIcon.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace Quorvane
{

namespace
{

// 24 × 24 shapes; "C" stands for the colour.
const QHash<QString, QString>& symbolShapes()
{
    // A function-local static builds the table once, on first use, and keeps it for the life of
    // the process.
    static const QHash<QString, QString> shapes = {
        { QStringLiteral("play.circle"),
            QStringLiteral(
                R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="C" stroke-width="1.8"/>
<path d="M10 8 L16 12 L10 16 Z" fill="C"/>)") },
        { QStringLiteral("speaker.wave.3"),
            QStringLiteral(R"(<path d="M2 9 H6 L11 5 V19 L6 15 H2 Z" fill="C"/>
<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round">
<path d="M14 9.5 A3.5 3.5 0 0 1 14 14.5"/><path d="M16.5 7 A7 7 0 0 1 16.5 17"/>
<path d="M19 4.5 A10.5 10.5 0 0 1 19 19.5"/></g>)") },
        { QStringLiteral("video"),
            QStringLiteral(R"(<rect x="2" y="6" width="13" height="12" rx="2.5" fill="C"/>
<path d="M16.5 10 L22 6.5 V17.5 L16.5 14 Z" fill="C"/>)") },
        { QStringLiteral("slider.horizontal.3"),
            QStringLiteral(R"(<g stroke="C" stroke-width="1.8" stroke-linecap="round">
<path d="M3 6 H21"/><path d="M3 12 H21"/><path d="M3 18 H21"/></g>
<g fill="C"><circle cx="8" cy="6" r="2.6"/><circle cx="16" cy="12" r="2.6"/>
<circle cx="10" cy="18" r="2.6"/></g>)") },
        { QStringLiteral("waveform"),
            QStringLiteral(R"(<g stroke="C" stroke-width="2" stroke-linecap="round">
<path d="M3 10 V14"/><path d="M6 7 V17"/><path d="M9 4 V20"/><path d="M12 8 V16"/>
<path d="M15 5 V19"/><path d="M18 9 V15"/><path d="M21 11 V13"/></g>)") },
        { QStringLiteral("info.square"),
            QStringLiteral(
                R"(<rect x="3" y="3" width="18" height="18" rx="3.5" fill="none" stroke="C" stroke-width="1.8"/>
<circle cx="12" cy="7.8" r="1.3" fill="C"/>
<path d="M12 11 V17" stroke="C" stroke-width="2" stroke-linecap="round"/>)") },
        { QStringLiteral("gear"), QStringLiteral(R"(<g fill="none" stroke="C" stroke-width="2">
<circle cx="12" cy="12" r="6.5"/><circle cx="12" cy="12" r="2.5"/></g>
<g stroke="C" stroke-width="3" stroke-linecap="round">
<path d="M12 2.5 V5"/><path d="M12 19 V21.5"/><path d="M2.5 12 H5"/><path d="M19 12 H21.5"/>
<path d="M5.3 5.3 L7 7"/><path d="M17 17 L18.7 18.7"/><path d="M5.3 18.7 L7 17"/>
<path d="M17 7 L18.7 5.3"/></g>)") },
        { QStringLiteral("exclamationmark.triangle"),
            QStringLiteral(
                R"(<path d="M12 3 L22 20.5 H2 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>
<path d="M12 9 V14" stroke="C" stroke-width="2" stroke-linecap="round"/>
<circle cx="12" cy="17.2" r="1.2" fill="C"/>)") },
        { QStringLiteral("info.circle"),
            QStringLiteral(
                R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="C" stroke-width="1.8"/>
<circle cx="12" cy="7.8" r="1.3" fill="C"/>
<path d="M12 11 V17" stroke="C" stroke-width="2" stroke-linecap="round"/>)") },
    };
    return shapes;
}

} // namespace

QIcon shellSymbolIcon(const QString& symbolName, const QColor& color, int pointSize)
{
    const auto shape = symbolShapes().constFind(symbolName);
    // An unknown name gives a null QIcon, so callers can test isNull() rather than get a blank
    // image.
    if (shape == symbolShapes().constEnd())
        return {};
    QString body = *shape;
    // Only quoted "C" values are replaced, so letters elsewhere in the markup stay. For example,
    // stroke="C" becomes stroke="#ff0000" for red, since QColor::name() gives #rrggbb.
    body.replace(QStringLiteral("\"C\""), QStringLiteral("\"%1\"").arg(color.name()));
    const QString svg
        = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">%1</svg>)")
              .arg(body);
    // The renderer parses the markup from UTF-8 bytes; the view box maps the 24-unit shapes onto
    // whatever rectangle render() is given.
    QSvgRenderer renderer(svg.toUtf8());

    // Drawn at the screen's pixel ratio so the shapes stay sharp.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // For example, pointSize 16 at ratio 2 gives a 32 × 32 pixel image; setting the ratio makes it
    // count as 16 × 16 when drawn.
    QPixmap pixmap(QSize(pointSize, pointSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Cleared to transparent because a new QPixmap's contents are undefined.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Rendered in logical units; the painter takes the pixmap's device pixel ratio and scales the
    // drawing to the full pixel size.
    renderer.render(&painter, QRectF(0, 0, pointSize, pointSize));
    // Ending the painter before the pixmap is copied into the icon finishes all drawing.
    painter.end();
    return QIcon(pixmap);
}

} // namespace Quorvane
