/*
 * Checks that the wheel over a picker or slider inside a scroll area scrolls the area and leaves
 * the value unless the control has keyboard focus. One helper sends a single synthetic notch to a
 * widget's centre, and another finds a shown, enabled combo box. The test applies them to the main
 * window's card area, to every visible level slider under a dBFS target, and to the preset
 * manager's editor form.
 */
#include "ShellTestSupport.h"

#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/PresetManagerView.h"
#include "Quorvane/shell/WindowScene.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;

namespace
{

// One notch of the wheel, downwards, over the middle of `widget`.
void turnWheelOver(QWidget* widget)
{
    const QPointF local = QRectF(widget->rect()).center();
    // An angle delta of -120 is one standard downward notch. The pixel delta is left empty, so
    // only the angle delta drives the event.
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// The first shown picker of `area` that the wheel could move either way.
QComboBox* pickerIn(QScrollArea* area)
{
    for (QComboBox* picker : area->widget()->findChildren<QComboBox*>()) {
        // Hidden or disabled pickers would not take the wheel, so only shown, enabled ones with
        // more than two items qualify.
        if (picker->isVisibleTo(area) && picker->isEnabled() && picker->count() > 2)
            return picker;
    }
    return nullptr;
}

// The wheel over an unfocused picker scrolls the area and leaves the value;
// with keyboard focus the picker takes it.
void expectWheelScrollsPast(QScrollArea* area, QComboBox* picker)
{
    ASSERT_NE(picker, nullptr);
    // StrongFocus takes focus by tab or click but not by wheel, so an unfocused picker cannot grab
    // the wheel event for itself.
    EXPECT_EQ(picker->focusPolicy(), Qt::StrongFocus);
    picker->clearFocus();
    const int index = picker->currentIndex();
    const int scrolled = area->verticalScrollBar()->value();
    // At the maximum a downward notch could not raise the bar, and the scroll check would fail for
    // a reason that has nothing to do with the picker.
    ASSERT_LT(scrolled, area->verticalScrollBar()->maximum()) << "the area must be able to scroll";
    turnWheelOver(picker);
    EXPECT_EQ(picker->currentIndex(), index);
    EXPECT_GT(area->verticalScrollBar()->value(), scrolled);

    picker->setFocus();
    ASSERT_TRUE(picker->hasFocus());
    turnWheelOver(picker);
    EXPECT_NE(picker->currentIndex(), index);
}

} // namespace

TEST(ScrollWheel, PickersInScrollingAreasChangeOnlyWithFocus)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    auto* mainWindow = static_cast<MainWindow*>(fixture.app->mainWindow());
    mainWindow->resize(1100, 620);
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    AppFixture::settle();
    QScrollArea* cards = mainWindow->view()->scrollArea();
    // Starting at the top leaves the area room to scroll down.
    cards->verticalScrollBar()->setValue(0);
    expectWheelScrollsPast(cards, pickerIn(cards));

    // A slider too: the window's level slider under a dBFS target.
    ContentView& model = mainWindow->view()->model();
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    model.setLevelMode(ContentView::LevelMode::dbfs);
    AppFixture::settle();
    cards->verticalScrollBar()->setValue(0);
    const float target = model.dbfsTarget();
    for (QSlider* slider : cards->widget()->findChildren<QSlider*>()) {
        if (!slider->isVisibleTo(cards))
            continue;
        slider->clearFocus();
        turnWheelOver(slider);
    }
    // Every visible slider has had one unfocused notch, so any change to the target would mean a
    // slider took the wheel.
    EXPECT_EQ(model.dbfsTarget(), target);

    // The preset manager's form.
    QWidget* manager = fixture.app->openWindowByID(WindowID::presetManager);
    ASSERT_NE(manager, nullptr);
    // The window is kept small so the form overflows and can scroll, which expectWheelScrollsPast
    // asserts.
    manager->resize(700, 360);
    manager->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(manager));
    AppFixture::settle();
    auto* form = manager->findChild<QScrollArea*>(QStringLiteral("editorScrollArea"));
    ASSERT_NE(form, nullptr);
    expectWheelScrollsPast(form, pickerIn(form));
}
