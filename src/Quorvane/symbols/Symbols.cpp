/*
 * Turns table entries into pixels. render rasterises an SVG body after putting the colour's opaque
 * RGB in place of "C", and renderPixmap then applies the colour's alpha as an overall opacity.
 * SymbolIconEngine repeats this for each size and mode an icon is asked for. symbolPixmap and
 * paintSymbol size the result for the screen's or painter's pixel ratio.
 */
#include "Quorvane/symbols/Symbols.h"

#include "Quorvane/symbols/SymbolTable.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace Quorvane
{

namespace
{

// The symbol drawn `pixels` square, fully opaque in `colour`'s hue; unknown
// names draw a dot.
QImage render(const QString& name, const QColor& colour, int pixels)
{
    // Premultiplied ARGB, cleared to transparent, so the dst-out marks can erase pixels down to
    // full transparency.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const SymbolShape* shape = findSymbolShape(name);
    if (!shape) {
        painter.setPen(Qt::NoPen);
        // Built from rgb() alone, so the dot is opaque here and any alpha is applied later in
        // renderPixmap.
        painter.setBrush(QColor(colour.rgb()));
        // A centred dot 10/24 of the side, e.g. at 24 pixels it spans 7 to 17 on both axes.
        painter.drawEllipse(
            QRectF(pixels * 7 / 24.0, pixels * 7 / 24.0, pixels * 10 / 24.0, pixels * 10 / 24.0));
        return image;
    }
    QByteArray body = shape->svgBody;
    // Only the exact quoted value "C" is replaced, e.g. by "#ff8800"; HexRgb drops alpha.
    body.replace("\"C\"", "\"" + colour.name(QColor::HexRgb).toLatin1() + "\"");
    QSvgRenderer renderer(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)" + body + "</svg>");
    // The 24 × 24 viewBox is stretched over the whole image, so grid units scale with `pixels`.
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

// `colour`'s alpha applied to the whole symbol, so cut-out marks stay cut out.
QPixmap renderPixmap(const QString& name, const QColor& colour, int pixels)
{
    QImage image = render(name, colour, pixels);
    // A fully opaque colour skips the second pass.
    if (colour.alpha() < 255) {
        QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(colour.alphaF());
        painter.drawImage(0, 0, image);
        painter.end();
        image = faded;
    }
    return QPixmap::fromImage(image);
}

// Draws the symbol afresh at whatever size an icon is asked for, and in
// `selectedColour` (when valid) on selected rows, whose background is the
// highlight.
class SymbolIconEngine : public QIconEngine
{
public:
    SymbolIconEngine(QString name, QColor colour, QColor selectedColour)
        : name_(std::move(name))
        , colour_(colour)
        , selectedColour_(selectedColour)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The rect is in logical units; at ratio 2 a 16 × 16 rect asks for a 32 × 32 pixmap, which
        // the ratio then draws back into 16 × 16.
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A non-square request gets a square symbol of the smaller side.
        const int pixels = std::min(size.width(), size.height());
        const QColor colour
            = mode == QIcon::Selected && selectedColour_.isValid() ? selectedColour_ : colour_;
        QPixmap drawn = renderPixmap(name_, colour, pixels);
        // With a selected colour, selected rows get the recoloured pixmap as is; otherwise the
        // style derives the look from the plain one.
        if (mode == QIcon::Disabled || (mode == QIcon::Selected && !selectedColour_.isValid())) {
            // The style's own treatment, as for any other icon.
            return QIcon(drawn).pixmap(size, mode, state);
        }
        return drawn;
    }

    QIconEngine* clone() const override
    {
        return new SymbolIconEngine(name_, colour_, selectedColour_);
    }

    QString key() const override { return QStringLiteral("QuorvaneSymbol"); }

private:
    QString name_;
    QColor colour_;
    QColor selectedColour_;
};

} // namespace

QIcon symbolIcon(const QString& name, const QColor& colour, const QColor& selectedColour)
{
    // Unlike the pixmap functions, an unknown name gives a null icon, not a dot.
    if (!findSymbolShape(name))
        return {};
    return QIcon(new SymbolIconEngine(name, colour, selectedColour));
}

QIcon themedSymbolIcon(const QString& name, const QColor& colour)
{
    const SymbolShape* shape = findSymbolShape(name);
    if (!shape)
        return {};
    const QIcon drawn = symbolIcon(name, colour);
    return shape->themeName.isEmpty() ? drawn : QIcon::fromTheme(shape->themeName, drawn);
}

QPixmap symbolPixmap(const QString& name, const QColor& colour, int size)
{
    // Without an application object the ratio is 1; e.g. size 16 at ratio 1.5 renders 24 pixels.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap = renderPixmap(name, colour, static_cast<int>(std::lround(size * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void paintSymbol(QPainter& painter, const QRectF& area, const QString& name, const QColor& colour)
{
    // The largest centred square of the area, e.g. a 40 × 20 area gets a 20 × 20 box in its
    // middle.
    const qreal side = std::min(area.width(), area.height());
    const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap drawn = renderPixmap(name, colour, static_cast<int>(std::lround(side * ratio)));
    drawn.setDevicePixelRatio(ratio);
    painter.drawPixmap(box.topLeft(), drawn);
}

} // namespace Quorvane
