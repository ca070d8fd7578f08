#include "Quorvane/controls/SegmentedControl.h"

#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/controls/TextStyles.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace Quorvane
{

namespace
{

// One segment: the plain button look, or the accent when chosen, with a
// thin frame. Neighbours' frames meet, as in a joined row of buttons.
class Segment : public QAbstractButton
{
public:
    explicit Segment(const QString& text)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        // A checkable push-style button that excludes its siblings is a
        // radio button to assistive tools (a tool button would be a check
        // box); the group does the excluding.
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        return { metrics.horizontalAdvance(text()) + 2 * (horizontalPadding + frame),
            metrics.height() + 2 * (verticalPadding + frame) };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Up and Down move along the row as Left and Right do, as in any group
    // of radio buttons (a button looks for a neighbour above or below).
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->modifiers() == Qt::NoModifier
            && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
            const bool forward = event->key() == Qt::Key_Down;
            QKeyEvent along(event->type(), forward != rightToLeft ? Qt::Key_Right : Qt::Key_Left,
                event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
            QAbstractButton::keyPressEvent(&along);
            event->setAccepted(along.isAccepted());
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& colours = palette();
        const QColor accent = TextStyles::accentColor();
        const bool chosen = isChecked();
        const QRect box = rect();
        painter.fillRect(box, chosen ? accent : colours.color(QPalette::Button));
        painter.setPen(chosen ? accent : colours.color(QPalette::Mid));
        painter.drawRect(box.adjusted(0, 0, -1, -1));

        // Keyboard focus shows as a ring inside the frame: in white on the
        // accent, in the focus colour on the plain look.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            const QColor ring = chosen ? QColor(Qt::white) : focusIndicatorColor(colours);
            drawFocusRing(&painter, QRectF(box).adjusted(1, 1, -1, -1), ring, 2);
        }

        painter.setPen(chosen ? QColor(Qt::white)
                              : colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                  QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(box, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

private:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 3;
    static constexpr int frame = 1;
};

} // namespace

SegmentedControl::SegmentedControl(
    const QString& accessibleName, const QStringList& segments, QWidget* parent)
    : LabelledGroup(accessibleName, parent)
    , group_(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new Segment(segments[i]);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    group_->setExclusive(true);
    // A click, an arrow key and an assistive tool's action all check a
    // segment; each of them is a pick. Showing a choice is not (setChosen
    // blocks the group's signals).
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked)
            return;
        letTabEnterAtChosen();
        emit picked(id);
    });
    letTabEnterAtChosen();
}

void SegmentedControl::setChosen(int index)
{
    const QSignalBlocker blocker(group_);
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        // An exclusive group cannot be emptied; it is opened for the moment.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
    letTabEnterAtChosen();
}

int SegmentedControl::chosen() const
{
    return group_->checkedId();
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    return group_->button(index);
}

void SegmentedControl::letTabEnterAtChosen()
{
    // Tab stops once in the row, at the chosen segment (the first when none
    // is chosen); the arrow keys move within it.
    QAbstractButton* entry = group_->checkedButton();
    if (!entry)
        entry = group_->button(0);
    for (QAbstractButton* button : group_->buttons())
        button->setFocusPolicy(button == entry ? Qt::StrongFocus : Qt::ClickFocus);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event)
{
    // An arrow key at either end of the row stays in the row rather than
    // scrolling what holds it.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        return;
    default:
        LabelledGroup::keyPressEvent(event);
    }
}

} // namespace Quorvane
