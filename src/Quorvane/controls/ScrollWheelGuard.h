#pragma once

#include <QObject>

class QWidget;

namespace Quorvane
{

// Keeps the mouse wheel from changing settings while a person scrolls. Over
// a picker, slider or spin box inside a scrolling area, the wheel changes the
// control only while it has keyboard focus; otherwise the event goes to the
// area, which scrolls. Such controls take no focus from the wheel either, or
// the first turn would give them focus and the next would change them.
//
// One instance filters the whole application's events, so every window's
// scrolling areas (the main window's cards, the preset editor's form) behave
// alike.
class ScrollWheelGuard : public QObject
{
    Q_OBJECT

public:
    explicit ScrollWheelGuard(QObject* parent = nullptr);

    // Filters every widget of the application from now on; the guard stops
    // when it is deleted.
    void installOnApplication();

    // A control whose value the wheel changes (scroll bars excluded: they
    // are the areas' own).
    static bool changesValueOnWheel(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace Quorvane
