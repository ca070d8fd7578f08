#include "Quorvane/shell/EscapeClosesWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace Quorvane
{

namespace
{

// Tells the press that starts a held-down Escape from the key's repeats,
// marked or not. X repeats a held key as a release and a press stamped with
// the same moment; Qt marks the pair as a repeat only when the press has
// already arrived as it handles the release, which under load it often has
// not. So a press at the very moment of the release before it is a repeat,
// and so is a press that follows a press with no release between (a
// keyboard that repeats presses alone). The window system hands every key to
// one of the program's windows (QWindow) before any widget sees it: watched
// there, each key is seen once, the keys a popup takes as well.
class EscapeRepeats final : public QObject
{
public:
    static EscapeRepeats& instance()
    {
        static QPointer<EscapeRepeats> repeats;
        if (!repeats)
            repeats = new EscapeRepeats(qApp);
        return *repeats;
    }

    // Whether `press` is a repeat of an Escape held down since an earlier
    // press (which a popup or a control may have taken).
    bool isRepeat(const QKeyEvent& press) const
    {
        return press.isAutoRepeat()
            || (lastPress_ && lastPress_->timestamp == press.timestamp() && lastPress_->repeat);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (watched->isWindowType())
                note(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::ApplicationStateChange:
            // A key let go while another program has the keyboard is never
            // seen here.
            if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
                held_ = false;
                releasedAt_.reset();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit EscapeRepeats(QObject* application)
        : QObject(application)
    {
        application->installEventFilter(this);
    }

    void note(const QKeyEvent& key)
    {
        if (!key.matches(QKeySequence::Cancel))
            return;
        if (key.type() == QEvent::KeyRelease) {
            held_ = false;
            releasedAt_ = key.timestamp();
            return;
        }
        const bool repeat = key.isAutoRepeat() || held_ || releasedAt_ == key.timestamp();
        lastPress_ = Press { key.timestamp(), repeat };
        held_ = true;
        releasedAt_.reset();
    }

    struct Press {
        quint64 timestamp;
        bool repeat;
    };
    std::optional<Press> lastPress_;
    bool held_ = false;
    std::optional<quint64> releasedAt_;
};

// Watches the window for key presses that reached the window itself, after
// its controls let them pass. A shortcut would not do: the window's shortcuts
// fire while one of its popups has the keyboard, before the popup sees the key.
class EscapeCloser final : public QObject
{
public:
    explicit EscapeCloser(QWidget* window)
        : QObject(window)
        , window_(window)
    {
        // Watching from now on: the first Escape may come at once.
        EscapeRepeats::instance();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Cancel)) {
                if (!EscapeRepeats::instance().isRepeat(*key))
                    window_->close();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

} // namespace

void closeOnEscape(QWidget* window)
{
    new EscapeCloser(window);
}

} // namespace Quorvane
