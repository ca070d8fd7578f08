/*
 * Sends wheel turns over unfocused value controls inside scrolling areas to the area's viewport.
 * An application-wide filter watches each widget's Polish and Wheel events. On Polish it lowers
 * wheel focus to strong focus. On Wheel it re-sends the event to the viewport and stops it from
 * reaching the control. installOnApplication makes the same focus change for widgets polished
 * before the filter existed.
 */
#include "Quorvane/controls/ScrollWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>

namespace Quorvane
{

namespace
{

// The scrolling area whose content holds `widget`, if any.
QAbstractScrollArea* enclosingScrollArea(const QWidget* widget)
{
    for (QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        // The nearest scroll area ends the search: a control in that area's frame or scroll bars
        // rather than its viewport gets nullptr, and no outer area is tried.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(ancestor))
            return area->viewport()->isAncestorOf(widget) ? area : nullptr;
        if (ancestor->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

ScrollWheelGuard::ScrollWheelGuard(QObject* parent)
    : QObject(parent)
{
}

void ScrollWheelGuard::installOnApplication()
{
    qApp->installEventFilter(this);
    // Controls made before the guard lose their wheel focus now.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (changesValueOnWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool ScrollWheelGuard::changesValueOnWheel(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object)
        || (qobject_cast<const QAbstractSlider*>(object)
            && !qobject_cast<const QScrollBar*>(object));
}

bool ScrollWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    if (!watched->isWidgetType() || !changesValueOnWheel(watched))
        return false;
    auto* control = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Polish) {
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    // A focused control keeps the wheel, so one that was tabbed or clicked into still changes with
    // it.
    if (control->hasFocus())
        return false;
    QAbstractScrollArea* area = enclosingScrollArea(control);
    if (!area)
        return false;
    // The area scrolls as if the wheel were over its empty space.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* viewport = area->viewport();
    // Only the position is remapped into the viewport's coordinates; the deltas, phase and device
    // are copied, so the area scrolls as far as the original turn would have.
    QWheelEvent forwarded(control->mapTo(viewport, wheel->position()), wheel->globalPosition(),
        wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
        wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &forwarded);
    // Taken: the application hands it on to no other widget.
    event->accept();
    return true;
}

} // namespace Quorvane
