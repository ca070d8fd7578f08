#include "Quorvane/controls/FocusFollowingScroll.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace Quorvane
{

namespace
{

class FocusFollower : public QObject
{
public:
    explicit FocusFollower(QScrollArea* area)
        : QObject(area)
        , area_(area)
    {
        connect(qApp, &QApplication::focusChanged, this, &FocusFollower::follow);
    }

private:
    void follow(QWidget* before, QWidget* now)
    {
        if (!now || now->window() != area_->window())
            return;
        const bool returning = !before && now == held_;
        held_ = now;
        QWidget* content = area_->widget();
        if (returning || !content || !content->isAncestorOf(now)
            || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        show(now, content);
    }

    // All of the control where it fits, with a little room around it; of a
    // larger one (a long list), the part that has focus (its current row).
    // Qt's own ensureWidgetVisible shows only a text field's cursor, which
    // can leave the field half hidden.
    void show(QWidget* control, QWidget* content)
    {
        const QSize room = area_->viewport()->size();
        QRect target(control->mapTo(content, QPoint(0, 0)), control->size());
        if (target.width() > room.width() || target.height() > room.height()) {
            const QRect part = control->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            if (part.isValid())
                target = QRect(control->mapTo(content, part.topLeft()), part.size());
        }
        // Half the target and the room around it, at most half the view: a
        // target still larger than the view ends up centred in it.
        const auto reach = [](int length, int roomLength) {
            return std::min(length / 2 + margin, roomLength / 2);
        };
        area_->ensureVisible(target.center().x(), target.center().y(),
            reach(target.width(), room.width()), reach(target.height(), room.height()));
    }

    static constexpr int margin = 12;

    QScrollArea* area_;
    // The control that last had focus in the area's window.
    QPointer<QWidget> held_;
};

} // namespace

void scrollFocusIntoView(QScrollArea* area)
{
    new FocusFollower(area);
}

} // namespace Quorvane
