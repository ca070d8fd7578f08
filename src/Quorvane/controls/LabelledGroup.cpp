#include "Quorvane/controls/LabelledGroup.h"

#include <QEvent>

namespace Quorvane
{

LabelledGroup::LabelledGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
    setFlat(true);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize LabelledGroup::minimumSizeHint() const
{
    // The title is not drawn, so it asks for no room.
    return QWidget::minimumSizeHint();
}

void LabelledGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    // A group box keeps room for its frame and title whenever its style or
    // font changes; this one draws neither.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        setContentsMargins(0, 0, 0, 0);
}

void LabelledGroup::paintEvent(QPaintEvent*)
{
    // Nothing: the group is only a name.
}

} // namespace Quorvane
