#pragma once

#include "Quorvane/mainwindow/MainWindowTestSupport.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace shelltest
{

// The program's objects over their own settings file, with alerts recorded
// and an empty pending list before and after.
struct AppFixture {
    testsupport::TempDir dir;
    mainwindowtest::RecordingAlertPresenter alerts;
    std::unique_ptr<Quorvane::QuorvaneApp> app;

    explicit AppFixture(Quorvane::QuorvaneApp::Options options = {})
    {
        platform::foundation::UserDefaults::setStandardFileForTesting(
            dir.file(QStringLiteral("settings.ini")));
        Quorvane::PendingFileURLs::take();
        if (!options.alertPresenter)
            options.alertPresenter = &alerts;
        app = std::make_unique<Quorvane::QuorvaneApp>(std::move(options));
    }
    ~AppFixture()
    {
        app.reset();
        Quorvane::PendingFileURLs::take();
        platform::foundation::UserDefaults::setStandardFileForTesting(QString());
    }

    // Runs what was queued on the GUI thread.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// Escape as the window system hands it over: to the open popup, if any,
// else to the window, stamped with the moment it happened (milliseconds).
inline void sendEscape(
    QWidget* window, QEvent::Type type, quint64 timestamp, bool markedAsRepeat = false)
{
    QWidget* popup = QApplication::activePopupWidget();
    QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier, QString(), markedAsRepeat);
    key.setTimestamp(timestamp);
    QCoreApplication::sendEvent(popup ? popup->windowHandle() : window->windowHandle(), &key);
}

// The keyboard's clock: each key comes after the last.
inline quint64 keyboardClock = 1'000'000;

// Presses Escape and lets it go, as a key of its own, well after the last.
inline void pressEscape(QWidget* window)
{
    QPointer<QWidget> target(window);
    keyboardClock += 500;
    sendEscape(window, QEvent::KeyPress, keyboardClock);
    keyboardClock += 90;
    if (target)
        sendEscape(target, QEvent::KeyRelease, keyboardClock);
    AppFixture::settle();
}

// How a held key's repeats arrive: marked as repeats; as X sends them, a
// release and a press of the same moment, unmarked (Qt marks them only when
// the press is already there as it reads the release, which under load it
// often is not); or as presses alone.
enum class Repeats { marked, unmarkedPairs, pressesOnly };

// Holds Escape down past the keyboard's repeat delay (660 ms, then one
// repeat each 40 ms), then lets it go. Stops early if the window is gone.
inline void holdEscape(QWidget* window, Repeats repeats, int count = 12)
{
    QPointer<QWidget> target(window);
    keyboardClock += 500;
    sendEscape(window, QEvent::KeyPress, keyboardClock);
    AppFixture::settle();
    keyboardClock += 660;
    for (int i = 0; i < count && target; ++i, keyboardClock += 40) {
        const bool marked = repeats == Repeats::marked;
        if (repeats != Repeats::pressesOnly)
            sendEscape(target, QEvent::KeyRelease, keyboardClock, marked);
        sendEscape(target, QEvent::KeyPress, keyboardClock, marked);
        AppFixture::settle();
    }
    if (target)
        sendEscape(target, QEvent::KeyRelease, keyboardClock);
    AppFixture::settle();
}

} // namespace shelltest
