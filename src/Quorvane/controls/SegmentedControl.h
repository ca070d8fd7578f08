#pragma once

#include "Quorvane/controls/LabelledGroup.h"

#include <QStringList>

class QAbstractButton;
class QButtonGroup;

namespace Quorvane
{

// A row of joined, mutually exclusive segments. Like MenuPicker it shows the
// choice it is told and reports only the user's picks.
//
// To assistive tools it is a group of radio buttons named `accessibleName`:
// Tab enters at the chosen segment, the arrow keys move and choose, and a
// segment chosen through its accessibility action is a pick like a click.
// The segments paint themselves from the current palette, so a change of
// appearance reaches them at once.
class SegmentedControl : public LabelledGroup
{
    Q_OBJECT

public:
    SegmentedControl(
        const QString& accessibleName, const QStringList& segments, QWidget* parent = nullptr);

    // Shows segment `index` chosen; any index without a segment (-1) shows
    // none chosen.
    void setChosen(int index);
    int chosen() const;
    QAbstractButton* segment(int index) const;

signals:
    void picked(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void letTabEnterAtChosen();

    QButtonGroup* group_ = nullptr;
};

} // namespace Quorvane
