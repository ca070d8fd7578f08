#include "Quorvane/mainwindow/CardSurface.h"

#include "Quorvane/controls/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Quorvane
{

CardSurface::CardSurface(QWidget* parent)
    : CardSurface(cardLook(), parent)
{
}

CardSurface::CardSurface(const Look& look, QWidget* parent)
    : QWidget(parent)
    , look_(look)
    , layout_(new QVBoxLayout(this))
{
    // Room for the shadow above and below the surface, then the inset. The
    // surface is as wide as its column, so cards with and without a shadow
    // line up; the shadow's faint sides fall outside and are not drawn.
    const int shadow = look_.shadowOpacity > 0 ? look_.shadowBlur : 0;
    layout_->setContentsMargins(look_.inset, look_.inset + shadow, look_.inset,
        look_.inset + shadow + (shadow ? look_.shadowOffsetY : 0));
    layout_->setSpacing(look_.spacing);
    layout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

QRect CardSurface::surfaceRect() const
{
    const int shadow = look_.shadowOpacity > 0 ? look_.shadowBlur : 0;
    return rect().adjusted(0, shadow, 0, -shadow - (shadow ? look_.shadowOffsetY : 0));
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF surface = surfaceRect();
    const qreal radius = look_.cornerRadius;

    // A blurred shadow drawn as a few widening rings of falling opacity.
    if (look_.shadowOpacity > 0) {
        const int steps = std::max(1, look_.shadowBlur);
        for (int step = steps; step >= 1; --step) {
            QColor shade(0, 0, 0);
            shade.setAlphaF(look_.shadowOpacity / steps);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawRoundedRect(
                surface.translated(0, look_.shadowOffsetY).adjusted(-step, -step, step, step),
                radius + step, radius + step);
        }
    }
    if (look_.filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TextStyles::surfaceColor(palette()));
        painter.drawRoundedRect(surface, radius, radius);
    }
}

} // namespace Quorvane
