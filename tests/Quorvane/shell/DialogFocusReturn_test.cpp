#include "ShellTestSupport.h"

#include "Quorvane/mainwindow/MessageBoxAlertPresenter.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;

namespace
{

QPushButton* buttonTitled(QWidget* window, const QString& title)
{
    for (auto* button : window->findChildren<QPushButton*>()) {
        if (button->text() == title && button->isVisible())
            return button;
    }
    return nullptr;
}

// The dialog that came up over `window`, once it has the keyboard.
QDialog* dialogOver(QWidget* window)
{
    QDialog* dialog = nullptr;
    const bool active = QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* candidate = qobject_cast<QDialog*>(widget);
                if (candidate && candidate->isVisible() && candidate->parentWidget()
                    && candidate->parentWidget()->window() == window)
                    dialog = candidate;
            }
            return dialog && dialog->isActiveWindow();
        },
        3000);
    return active ? dialog : nullptr;
}

bool focusIsBackOn(QWidget* window, QWidget* control)
{
    return QTest::qWaitFor(
        [&] {
            return QApplication::activeWindow() == window
                && QApplication::focusWidget() == control;
        },
        3000);
}

// The main window in front, with an output folder of its own ("Change..."
// is there to press).
MainWindow* showMainWindow(AppFixture& fixture)
{
    fixture.app->showMainWindow();
    MainWindow* main = fixture.app->mainWindow();
    main->model().setUseSourceDirectory(false);
    WindowManager::bringToFront(main);
    AppFixture::settle();
    return main;
}

std::string describe(const QWidget* widget)
{
    return widget ? widget->metaObject()->className() + std::string(" ")
            + widget->objectName().toStdString()
                  : std::string("nothing");
}

} // namespace

// A dialog that ends, accepted or not, leaves its window active with the
// focus on the control that opened it: the folder and file choosers of the
// main window and of Settings, and an alert.
TEST(DialogFocusReturn, TheControlThatOpenedADialogHasTheFocusAfterIt)
{
    AppFixture fixture;
    MainWindow* main = showMainWindow(fixture);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    const QString folder = fixture.dir.file(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));

    using Opener = std::function<QWidget*(QWidget* window)>;
    const auto pressButton = [](const char* title) -> Opener {
        return [title](QWidget* window) {
            QPushButton* button = buttonTitled(window, QString::fromUtf8(title));
            if (button) {
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, Qt::Key_Space);
            }
            return button;
        };
    };
    MessageBoxAlertPresenter alerts(main);
    const Opener alertOverThePresets = [&alerts](QWidget* window) -> QWidget* {
        auto* picker = window->findChild<QComboBox*>(QStringLiteral("presetPicker"));
        if (!picker)
            return nullptr;
        picker->setFocus(Qt::TabFocusReason);
        alerts.present(Alert { Alert::Style::warning, QStringLiteral("Something to know"),
            QStringLiteral("Read it."), { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal, {} } } });
        return picker;
    };
    // A folder for the folder choosers, a file for Add.
    const QString file = folder + QStringLiteral("/take.wav");
    {
        QFile sound(file);
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    }
    // A path typed into a chooser and taken with Return, as the issue's
    // listener did; an alert's default button taken with Return.
    const auto choose = [&folder, &file](QDialog* dialog) {
        if (auto* chooser = qobject_cast<QFileDialog*>(dialog)) {
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(chooser->fileMode() == QFileDialog::Directory ? folder : file);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    const auto cancel = [](QDialog*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };

    struct Case {
        const char* what;
        QString window;
        Opener open;
    };
    const Case cases[] = {
        { "Change...", WindowID::main, pressButton("Change...") },
        { "Add", WindowID::main, pressButton("Add") },
        { "an alert", WindowID::main, alertOverThePresets },
        { "Settings' Choose...", WindowID::settings, pressButton("Choose...") },
    };
    for (const Case& c : cases) {
        for (const auto& [ending, end] : { std::pair { "accepted", std::function(choose) },
                 std::pair { "cancelled", std::function(cancel) } }) {
            const std::string what = std::string(c.what) + ", " + ending;
            QPointer<QWidget> window = c.window == WindowID::main
                ? static_cast<QWidget*>(main)
                : fixture.app->openWindowByID(c.window);
            WindowManager::bringToFront(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << what;
            QWidget* control = c.open(window);
            ASSERT_TRUE(control) << what;
            QPointer<QDialog> dialog = dialogOver(window);
            ASSERT_TRUE(dialog) << what << ": no dialog came up";

            end(dialog);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }))
                << what << ": the dialog stays";
            EXPECT_TRUE(focusIsBackOn(window, control))
                << what << ": active " << describe(QApplication::activeWindow()) << ", focus on "
                << describe(QApplication::focusWidget());
            if (window != main)
                window->close();
            AppFixture::settle();
        }
    }
}

// On X the window manager hands the window system's focus back to the
// window as the dialog goes; when that comes while a popup is still open
// (the chooser's completion list, taken with Return), Qt lets it pass and
// the window would take no key. The window is made active all the same.
TEST(DialogFocusReturn, AFocusThatComesBackDuringAPopupIsTaken)
{
    AppFixture fixture;
    MainWindow* main = showMainWindow(fixture);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QPushButton* change = buttonTitled(main, QStringLiteral("Change..."));
    ASSERT_TRUE(change);
    change->setFocus(Qt::TabFocusReason);
    QTest::keyClick(change, Qt::Key_Space);
    QPointer<QDialog> dialog = dialogOver(main);
    ASSERT_TRUE(dialog);

    QMenu list;
    list.addAction(QStringLiteral("/tmp"));
    list.popup(dialog->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &list; }));
    dialog->reject();
    main->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == main->windowHandle(); }));
    AppFixture::settle();
    list.close();

    EXPECT_TRUE(focusIsBackOn(main, change))
        << "active " << describe(QApplication::activeWindow()) << ", focus on "
        << describe(QApplication::focusWidget());
}

// A dialog that ends while another application has the keyboard (closed
// from there, as a window manager's close command does) leaves the keyboard
// there; so does one whose focus return still waited for a popup of the
// dialog to close as the other application took the keyboard. The focus
// given back never comes later either: when the user comes back to the
// window and chooses a control, that control keeps the focus. (The offscreen
// platform has no other application; a window of no widgets stands in.)
TEST(DialogFocusReturn, ADialogEndedWhileAnotherApplicationHasTheKeyboardLeavesItThere)
{
    AppFixture fixture;
    MainWindow* main = showMainWindow(fixture);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QPushButton* change = buttonTitled(main, QStringLiteral("Change..."));
    auto* picker = main->findChild<QComboBox*>(QStringLiteral("presetPicker"));
    ASSERT_TRUE(change && picker);

    for (const bool waitingForAPopup : { false, true }) {
        const std::string what = waitingForAPopup
            ? "the other application took the keyboard as the return waited for a popup"
            : "the dialog ended in the other application";
        WindowManager::bringToFront(main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main)) << what;
        change->setFocus(Qt::TabFocusReason);
        QTest::keyClick(change, Qt::Key_Space);
        QPointer<QDialog> dialog = dialogOver(main);
        ASSERT_TRUE(dialog) << what;
        QMenu list;
        QWindow otherApplication;
        otherApplication.resize(300, 100);
        const auto otherApplicationTakesTheKeyboard = [&] {
            otherApplication.show();
            otherApplication.requestActivate();
            return QTest::qWaitFor(
                [&] { return QGuiApplication::focusWindow() == &otherApplication; });
        };

        if (waitingForAPopup) {
            list.addAction(QStringLiteral("/tmp"));
            list.popup(dialog->mapToGlobal(QPoint(20, 20)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &list; }))
                << what;
            dialog->reject();
            AppFixture::settle();
            ASSERT_TRUE(otherApplicationTakesTheKeyboard()) << what;
            list.close();
        } else {
            ASSERT_TRUE(otherApplicationTakesTheKeyboard()) << what;
            dialog->close();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); })) << what;
        AppFixture::settle();
        EXPECT_EQ(QGuiApplication::focusWindow(), &otherApplication) << what;
        EXPECT_NE(QApplication::activeWindow(), main) << what;

        // The user comes back and chooses the preset picker.
        main->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main)) << what;
        picker->setFocus(Qt::MouseFocusReason);
        AppFixture::settle();
        EXPECT_EQ(QApplication::focusWidget(), picker)
            << what << ": focus on " << describe(QApplication::focusWidget());
    }
}
