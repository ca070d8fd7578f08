#include "Quorvane/shell/KeyMoments.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <xcb/xproto.h>

#include <algorithm>
#include <deque>

namespace Quorvane
{

namespace
{

// The keys X reported to the program that no window has had yet, oldest
// first. A copy the bridge hands back settles the oldest report of its key
// and kind (the bridge hands keys back in the order it took them); reports
// passed over on the way were of keys the screen reader kept for itself.
// A key that reaches a window with its moment settles its own report and
// those before it: nothing held them back. Keys for a window that is gone
// are never handed back (the bridge drops them), so their reports go too.
class ReportedKeys final : public QObject, public QAbstractNativeEventFilter
{
public:
    static ReportedKeys& instance()
    {
        static QPointer<ReportedKeys> keys;
        if (!keys)
            keys = new ReportedKeys(qApp);
        return *keys;
    }

    void restore(QKeyEvent& key)
    {
        std::erase_if(reports_, [](const Report& report) { return report.window.isNull(); });
        const bool copy = key.timestamp() == 0;
        const bool press = key.type() == QEvent::KeyPress;
        const auto reported = std::find_if(reports_.begin(), reports_.end(), [&](const Report& report) {
            return report.press == press && report.keycode == key.nativeScanCode()
                && (copy || report.moment == key.timestamp());
        });
        if (reported == reports_.end())
            return;
        if (copy)
            key.setTimestamp(reported->moment);
        reports_.erase(reports_.begin(), reported + 1);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        // The top bit tells a key another program sent; it counts the same.
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & ~0x80;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        reports_.push_back(Report { type == XCB_KEY_PRESS, key->detail, key->time, windowOf(key->event) });
        // Copies come back within moments; a screen reader never holds this many.
        if (reports_.size() > 256)
            reports_.pop_front();
        return false;
    }

private:
    explicit ReportedKeys(QObject* application)
        : QObject(application)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    static QWindow* windowOf(xcb_window_t id)
    {
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle() && window->winId() == id)
                return window;
        }
        return nullptr;
    }

    struct Report {
        bool press;
        quint32 keycode;
        quint64 moment;
        QPointer<QWindow> window;
    };
    std::deque<Report> reports_;
};

} // namespace

void noteReportedKeys()
{
    ReportedKeys::instance();
}

void restoreKeyMoment(QKeyEvent& key)
{
    ReportedKeys::instance().restore(key);
}

} // namespace Quorvane
