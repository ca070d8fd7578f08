/*
 * Builds a row of checkable tool buttons in one exclusive QButtonGroup, where each button's id is
 * its segment index. User clicks are forwarded as picked(id). setChosen checks a button with the
 * group's signals blocked, so the code's own changes are not reported.
 */
#include "Quorvane/mainwindow/SegmentedControl.h"

#include "Quorvane/mainwindow/SettingsRows.h"
#include "Quorvane/mainwindow/TextStyles.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace Quorvane
{

SegmentedControl::SegmentedControl(
    const QString& accessibleName, const QStringList& segments, QWidget* parent)
    : QWidget(parent)
    , group_(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ids are the segment positions, so picked, setChosen and segment all speak in list indexes.
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new QToolButton;
        button->setText(segments[i]);
        button->setAccessibleName(segments[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // With exclusive on, checking one button unchecks the one before it. No button is checked
    // until setChosen or a click.
    group_->setExclusive(true);
    // The chosen segment wears the accent; the others the plain button look.
    // A style sheet replaces the palette, so the accent is named here.
    const QString accent = TextStyles::accentColor().name();
    // The same accent colour marks both the checked segment and the focused segment's border,
    // through the %1 placeholders.
    setStyleSheet(QStringLiteral("QToolButton { padding: 3px 10px; border: 1px solid palette(mid);"
                                 " background: palette(button); color: palette(button-text); }"
                                 "QToolButton:checked { background: %1; color: white;"
                                 " border-color: %1; }"
                                 "QToolButton:focus { border-color: %1; }")
                      .arg(accent));
    // idClicked carries the clicked button's id straight out as picked.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::picked);
}

void SegmentedControl::setChosen(int index)
{
    // An index with no button is ignored, and the current choice stays.
    if (QAbstractButton* button = group_->button(index)) {
        const QSignalBlocker blocker(group_);
        button->setChecked(true);
    }
}

int SegmentedControl::chosen() const
{
    // Returns -1 while no segment is checked.
    return group_->checkedId();
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    return group_->button(index);
}

} // namespace Quorvane
