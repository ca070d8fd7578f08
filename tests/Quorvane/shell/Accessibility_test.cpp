#include "ShellTestSupport.h"

#include "Quorvane/controls/AccessibleEvents.h"
#include "Quorvane/core/PresetStore.h"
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
#include <QWindow>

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

// A window that opens is read at once: what it sets up before it is on
// screen (its form filled, its first row chosen) sends no changes for a
// screen reader to work through first; once it is on screen, changes go
// out. (The offscreen platform passes Qt's own events to no one; the
// window's own renaming of its pickers shows the rule.)
TEST(Accessibility, WindowsSendNoChangesBeforeTheyAreOnScreen)
{
    AppFixture fixture;
    struct Reset {
        ~Reset() { setAccessibleEventSinkForTesting({}); }
    } reset;
    QStringList early;
    int late = 0;
    setAccessibleEventSinkForTesting([&](QAccessibleEvent* event) {
        if (event->type() != QAccessible::NameChanged && event->type() != QAccessible::ValueChanged)
            return;
        auto* widget = qobject_cast<QWidget*>(event->object());
        if (!widget)
            return;
        const QWindow* handle = widget->window()->windowHandle();
        if (handle && handle->isExposed())
            ++late;
        else
            early << QString::fromLatin1(widget->metaObject()->className()) + u' '
                    + widget->accessibleName();
    });

    QWidget* manager = fixture.app->openWindowByID(WindowID::presetManager);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager));
    AppFixture::settle();
    EXPECT_TRUE(early.isEmpty()) << early.size() << " changes, first "
                                 << early.value(0).toStdString();

    // On screen, another preset renames the form's pickers.
    auto* list = manager->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 2);
    late = 0;
    list->setCurrentRow(list->currentRow() == 1 ? 2 : 1);
    AppFixture::settle();
    EXPECT_GT(late, 0);
    EXPECT_TRUE(early.isEmpty());
}

namespace
{

// The names of every object under `node` that says it has the focus.
QStringList focusedUnder(QAccessibleInterface* node)
{
    QStringList focused;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        if (child->state().focused)
            focused << child->text(QAccessible::Name);
        focused << focusedUnder(child);
    }
    return focused;
}

} // namespace

// Only the control with the keyboard focus says it has it: the row chosen
// in a list beside it does not, until the list takes the focus.
TEST(Accessibility, OneFocusedObjectPerWindow)
{
    AppFixture fixture;
    for (const QString& identifier : { WindowID::help, WindowID::presetManager }) {
        SCOPED_TRACE(identifier.toStdString());
        QWidget* window = fixture.app->openWindowByID(identifier);
        ASSERT_TRUE(window && QTest::qWaitForWindowActive(window));
        auto* list = window->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        QWidget* other = nullptr;
        for (QWidget* candidate : window->findChildren<QWidget*>()) {
            if (candidate != list && candidate->isVisible()
                && (qobject_cast<QLineEdit*>(candidate)
                    || qobject_cast<QAbstractButton*>(candidate))
                && candidate->focusPolicy() & Qt::TabFocus) {
                other = candidate;
                break;
            }
        }
        ASSERT_NE(other, nullptr);
        // The list with the focus and its current row, the list's active
        // child, say they have it.
        list->setFocus(Qt::TabFocusReason);
        AppFixture::settle();
        const int chosen = list->currentRow();
        ASSERT_GE(chosen, 0);
        const QString row = list->item(chosen)->text();
        const QStringList inList { list->accessibleName(), row };
        EXPECT_EQ(focusedUnder(QAccessible::queryAccessibleInterface(window)), inList);

        other->setFocus(Qt::TabFocusReason);
        AppFixture::settle();
        const QStringList focused = focusedUnder(QAccessible::queryAccessibleInterface(window));
        EXPECT_EQ(focused.size(), 1) << focused.join(u", ").toStdString();
        EXPECT_EQ(focused.value(0),
            QAccessible::queryAccessibleInterface(other)->text(QAccessible::Name));
        EXPECT_TRUE(list->item(chosen)->isSelected());

        // Back in the list, on the row it left.
        list->setFocus(Qt::TabFocusReason);
        AppFixture::settle();
        EXPECT_EQ(list->currentRow(), chosen);
        EXPECT_EQ(focusedUnder(QAccessible::queryAccessibleInterface(window)), inList);
        window->close();
        AppFixture::settle();
    }
}
