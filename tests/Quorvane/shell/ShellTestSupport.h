#pragma once

#include "Quorvane/mainwindow/MainWindowTestSupport.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xproto.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

// Whether the window system reports each key to the program before any of
// its event filters sees it, as X11 does.
inline bool keysReportedAsX11Does = true;

// Escape's key code under X11.
constexpr quint32 escapeKeyCode = 9;

// X11's report of an Escape to the program, as its native event filters see
// it, relative to the window given.
inline void reportEscapeAsX11Does(QWindow* window, QEvent::Type type, quint64 timestamp)
{
    xcb_key_press_event_t report {};
    report.response_type = type == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    report.detail = escapeKeyCode;
    report.time = xcb_timestamp_t(timestamp);
    report.event = xcb_window_t(window->winId());
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &report, &result);
}

// Escape as the window system hands it over, stamped with the moment it
// happened (milliseconds): reported first (relative to an open popup, which
// has the keyboard to itself, else the window), then handed to the window,
// which gives it to its open popup, if any.
inline void sendEscape(
    QWidget* window, QEvent::Type type, quint64 timestamp, bool markedAsRepeat = false)
{
    QWidget* popup = QApplication::activePopupWidget();
    if (keysReportedAsX11Does)
        reportEscapeAsX11Does((popup ? popup : window)->windowHandle(), type, timestamp);
    QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier, escapeKeyCode, 0xff1b, 0, QString(),
        markedAsRepeat);
    key.setTimestamp(timestamp);
    QCoreApplication::sendEvent(window->windowHandle(), &key);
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

// Qt's accessibility bridge while a screen reader listens to keys: it takes
// each key the window system hands a window and later hands the window a
// copy made without the key's moment (0), the repeat mark kept; a copy for a
// window that is gone by then is dropped. It sees keys before the program's
// own application-wide filters if it was installed after them. (The bridge
// knows the window system's keys as spontaneous events; here they are the
// keys with a moment.)
class ScreenReaderBridge final : public QObject
{
public:
    ScreenReaderBridge() { qApp->installEventFilter(this); }

    // Hands back the oldest `count` keys held (all by default), in order, and
    // lets them arrive.
    void handBack(std::size_t count = SIZE_MAX)
    {
        count = std::min(count, held_.size());
        for (std::size_t i = 0; i < count; ++i) {
            auto& [window, copy] = held_[i];
            if (window)
                QCoreApplication::postEvent(window, copy.release());
        }
        held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(count));
        AppFixture::settle();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->timestamp() != 0) {
                held_.emplace_back(watched,
                    std::make_unique<QKeyEvent>(type, key->key(), key->modifiers(),
                        key->nativeScanCode(), key->nativeVirtualKey(), key->nativeModifiers(),
                        key->text(), key->isAutoRepeat(), key->count()));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> held_;
};

// Puts the program's watch of keys in front of every application-wide event
// filter (a bridge made before it included). A window opened before makes it.
inline void putTheProgramsKeyWatchInFront()
{
    QObject* watch = qApp->findChild<QObject*>(QStringLiteral("escapeWindowFinder"));
    ASSERT_TRUE(watch);
    qApp->installEventFilter(watch);
}

} // namespace shelltest
