#include "Quorvane/mainwindow/FileSymbols.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace Quorvane::FileSymbols
{

namespace
{

// A page with a folded top-right corner, as a closed outline.
QPainterPath pageOutline(const QRectF& page)
{
    const qreal fold = page.width() * 0.32;
    QPainterPath path;
    path.moveTo(page.topLeft());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    path.moveTo(page.right() - fold, page.top());
    path.lineTo(page.right() - fold, page.top() + fold);
    path.lineTo(page.right(), page.top() + fold);
    return path;
}

// A filled circle with `mark` cut out of it, so the background shows through.
void paintKnockedOutCircle(
    QPainter& painter, const QRectF& box, const QPainterPath& mark, const QColor& color)
{
    QPainterPath circle;
    circle.addEllipse(box);
    QPainterPathStroker stroker;
    stroker.setWidth(box.width() * 0.12);
    stroker.setCapStyle(Qt::RoundCap);
    painter.fillPath(circle.subtracted(stroker.createStroke(mark)), color);
}

} // namespace

void paint(QPainter& painter, const QRectF& area, const QString& name, const QColor& color)
{
    const qreal side = std::min(area.width(), area.height());
    const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    const qreal line = std::max(1.0, side / 12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    const QPointF c = box.center();
    if (name == QLatin1String("plus.circle.fill")) {
        QPainterPath plus;
        plus.moveTo(c.x() - side * 0.25, c.y());
        plus.lineTo(c.x() + side * 0.25, c.y());
        plus.moveTo(c.x(), c.y() - side * 0.25);
        plus.lineTo(c.x(), c.y() + side * 0.25);
        paintKnockedOutCircle(painter, box, plus, color);
    } else if (name == QLatin1String("xmark.circle.fill")) {
        const qreal arm = side * 0.17;
        QPainterPath cross;
        cross.moveTo(c.x() - arm, c.y() - arm);
        cross.lineTo(c.x() + arm, c.y() + arm);
        cross.moveTo(c.x() + arm, c.y() - arm);
        cross.lineTo(c.x() - arm, c.y() + arm);
        paintKnockedOutCircle(painter, box, cross, color);
    } else if (name == QLatin1String("doc.on.doc")) {
        const QRectF back(
            box.left() + side * 0.14, box.top() + side * 0.06, side * 0.52, side * 0.66);
        const QRectF front = back.translated(side * 0.2, side * 0.22);
        const QPainterPath frontPage = pageOutline(front);
        // The front page hides the back page's lines beneath it.
        QPainterPath outsideFront;
        outsideFront.addRect(box.adjusted(-line, -line, line, line));
        QPainterPath frontArea;
        frontArea.addRect(front.adjusted(-line, -line, line, line));
        painter.save();
        painter.setClipPath(outsideFront.subtracted(frontArea));
        painter.drawPath(pageOutline(back));
        painter.restore();
        painter.drawPath(frontPage);
    } else if (name == QLatin1String("video")) {
        const QRectF body(
            box.left() + side * 0.06, box.top() + side * 0.28, side * 0.6, side * 0.44);
        painter.drawRoundedRect(body, side * 0.08, side * 0.08);
        QPolygonF lens;
        lens << QPointF(body.right() + side * 0.06, c.y() - side * 0.04)
             << QPointF(box.right() - side * 0.04, body.top() + side * 0.02)
             << QPointF(box.right() - side * 0.04, body.bottom() - side * 0.02)
             << QPointF(body.right() + side * 0.06, c.y() + side * 0.04);
        painter.drawPolygon(lens);
    } else if (name == QLatin1String("music.note")) {
        painter.setBrush(color);
        const QRectF head(
            box.left() + side * 0.2, box.top() + side * 0.64, side * 0.3, side * 0.22);
        painter.drawEllipse(head);
        const qreal stemX = head.right() - line / 2;
        painter.drawLine(
            QPointF(stemX, head.center().y()), QPointF(stemX, box.top() + side * 0.12));
        QPainterPath flag;
        flag.moveTo(stemX, box.top() + side * 0.12);
        flag.cubicTo(stemX + side * 0.12, box.top() + side * 0.2, stemX + side * 0.3,
            box.top() + side * 0.26, stemX + side * 0.2, box.top() + side * 0.46);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(flag);
    } else if (name == QLatin1String("photo")) {
        const QRectF frame(
            box.left() + side * 0.08, box.top() + side * 0.18, side * 0.84, side * 0.64);
        painter.drawRoundedRect(frame, side * 0.08, side * 0.08);
        QPolygonF hills;
        hills << QPointF(frame.left() + side * 0.06, frame.bottom() - side * 0.08)
              << QPointF(frame.left() + side * 0.3, frame.top() + side * 0.3)
              << QPointF(frame.left() + side * 0.48, frame.bottom() - side * 0.2)
              << QPointF(frame.left() + side * 0.6, frame.top() + side * 0.38)
              << QPointF(frame.right() - side * 0.06, frame.bottom() - side * 0.08);
        painter.drawPolyline(hills);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(frame.right() - side * 0.2, frame.top() + side * 0.16),
            side * 0.05, side * 0.05);
    } else {
        // "doc" and "doc.text": a page, with lines of text for the latter.
        const QRectF page(
            box.left() + side * 0.2, box.top() + side * 0.08, side * 0.6, side * 0.84);
        painter.drawPath(pageOutline(page));
        if (name == QLatin1String("doc.text")) {
            for (int row = 0; row < 3; ++row) {
                const qreal y = page.top() + page.height() * (0.48 + row * 0.15);
                painter.drawLine(
                    QPointF(page.left() + side * 0.12, y), QPointF(page.right() - side * 0.12, y));
            }
        }
    }
    painter.restore();
}

TypeSymbol typeSymbolFor(const QString& path, const QPalette& palette)
{
    struct Kind {
        QStringList extensions;
        const char* symbol;
        QColor color;
    };
    // The platform's blue, orange, red and green.
    static const Kind kinds[] = {
        { { "mp4", "mov", "avi", "mkv", "m4v" }, "video", QColor(0, 122, 255) },
        { { "mp3", "wav", "aiff", "flac", "m4a", "aac" }, "music.note", QColor(255, 149, 0) },
        { { "pdf" }, "doc.text", QColor(255, 59, 48) },
        { { "jpg", "jpeg", "png", "gif", "bmp", "tiff" }, "photo", QColor(52, 199, 89) },
    };
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    for (const Kind& kind : kinds) {
        if (!extension.isEmpty() && kind.extensions.contains(extension))
            return { QString::fromLatin1(kind.symbol), kind.color };
    }
    return { QStringLiteral("doc"), palette.color(QPalette::PlaceholderText) };
}

} // namespace Quorvane::FileSymbols
