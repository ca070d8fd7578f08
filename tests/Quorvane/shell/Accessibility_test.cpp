#include "ShellTestSupport.h"

#include "Quorvane/core/PresetStore.h"
#include "Quorvane/mainwindow/AccessibleEvents.h"
#include "Quorvane/shell/HelpView.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/PresetManagerView.h"
#include "Quorvane/shell/WindowScene.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;

namespace
{

QString accessibleName(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QString();
}

QString visibleLabel(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

// Assistive tools read the same labels a person sees.
TEST(Accessibility, ButtonsAndMenusAreNamedByTheirLabels)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    fixture.app->openWindowByID(WindowID::about);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(window))
                continue;
            const QString label = button->text().isEmpty() ? button->toolTip() : button->text();
            EXPECT_FALSE(label.isEmpty()) << button->metaObject()->className();
            EXPECT_EQ(accessibleName(button), visibleLabel(label));
        }
    }
    QMenuBar* bar = fixture.app->mainWindow()->menuBar();
    QAccessibleInterface* barInterface = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(barInterface, nullptr);
    QStringList names;
    for (int i = 0; i < barInterface->childCount(); ++i)
        names.append(barInterface->child(i)->text(QAccessible::Name));
    EXPECT_EQ(names, (QStringList { "File", "Window", "Help" }));
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        QAccessibleInterface* menuInterface = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(menuInterface, nullptr);
        for (int i = 0; i < menuInterface->childCount(); ++i) {
            QAccessibleInterface* item = menuInterface->child(i);
            if (item->role() != QAccessible::Separator) {
                EXPECT_FALSE(item->text(QAccessible::Name).isEmpty());
            }
        }
    }
}

// A list that takes the focus names its current row after itself, as moving
// along it does: Qt named the list alone ("Help, list with 9 items").
TEST(Accessibility, ListsNameTheirCurrentRowAsTheyTakeTheFocus)
{
    QStringList focused;
    setAccessibleEventSinkForTesting([&](QAccessibleEvent* event) {
        if (event->type() == QAccessible::Focus)
            if (QAccessibleInterface* target = event->accessibleInterface())
                focused << target->text(QAccessible::Name);
    });
    struct SinkGuard {
        ~SinkGuard() { setAccessibleEventSinkForTesting({}); }
    } guard;

    HelpView help;
    PresetStore store;
    PresetManagerView presets(store);
    for (QWidget* window : { static_cast<QWidget*>(&help), static_cast<QWidget*>(&presets) }) {
        window->resize(800, 600);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        auto* list = window->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(1);
        QLineEdit elsewhere(window);
        elsewhere.show();
        elsewhere.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        focused.clear();
        list->setFocus(Qt::TabFocusReason);
        const QString row = list->item(1)->text();
        EXPECT_TRUE(QTest::qWaitFor([&] { return focused.contains(row); }, 2000))
            << row.toStdString() << " not in " << focused.join(u", ").toStdString();
        window->hide();
    }
}
