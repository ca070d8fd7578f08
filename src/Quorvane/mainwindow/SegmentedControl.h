#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace Quorvane
{

// A row of joined, mutually exclusive buttons. Like MenuPicker it shows the
// choice it is told and reports only the user's picks.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    SegmentedControl(
        const QString& accessibleName, const QStringList& segments, QWidget* parent = nullptr);

    void setChosen(int index);
    int chosen() const;
    QAbstractButton* segment(int index) const;

signals:
    void picked(int index);

private:
    QButtonGroup* group_ = nullptr;
};

} // namespace Quorvane
