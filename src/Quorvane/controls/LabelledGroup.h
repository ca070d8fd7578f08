#pragma once

#include <QGroupBox>

namespace Quorvane
{

// A group that is seen by assistive tools only. Its title is not drawn and
// takes no room; it names the group (role "grouping") and labels every
// control directly inside it through the labelled-by relation, which is how
// Qt on Linux tells a screen reader what a picker without a visible label of
// its own is for. A QLabel buddy gives the same relation to one control of
// the same parent; this gives it to all of them.
class LabelledGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit LabelledGroup(const QString& title, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Quorvane
