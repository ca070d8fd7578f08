#include "ShellTestSupport.h"

#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/WindowScene.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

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
