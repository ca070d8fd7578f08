#include "Quorvane/shell/EscapeClosesWindow.h"

#include "Quorvane/shell/KeyMoments.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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
// keyboard that repeats presses alone).
//
// Each key is judged where it reaches one of the program's windows (QWindow)
// before any widget sees it, the keys a popup takes as well, and after every
// application-wide event filter: there each key arrives once, in whatever
// order those filters were installed. While a screen reader listens to keys,
// Qt's accessibility bridge (such a filter) takes each key and hands the
// window a copy later, made without its moment; the copy gets it back where
// the window system reported it, and where it cannot (0) the moment says
// nothing. A copy for a window that is gone is dropped, its release too: the
// key counts as held only while the window it was pressed in is there.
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
            || (lastPress_.key == &press && lastPress_.moment == press.timestamp()
                && lastPress_.repeat);
    }

protected:
    // As the window's own filter: a key that reached it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Cancel)) {
                restoreKeyMoment(*key);
                note(*key, static_cast<QWindow*>(watched));
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Finds each window as the first key is handed to it, wherever the
    // application's other filters stand, and watches it from then on.
    class WindowFinder final : public QObject
    {
    public:
        explicit WindowFinder(EscapeRepeats* repeats)
            : QObject(repeats)
            , repeats_(repeats)
        {
            setObjectName(QStringLiteral("escapeWindowFinder"));
            qApp->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            const QEvent::Type type = event->type();
            if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType())
                watched->installEventFilter(repeats_);
            return QObject::eventFilter(watched, event);
        }

    private:
        EscapeRepeats* repeats_;
    };

    explicit EscapeRepeats(QObject* application)
        : QObject(application)
    {
        noteReportedKeys();
        new WindowFinder(this);
        // A key let go while another program has the keyboard is never seen
        // here.
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) {
                    heldIn_ = nullptr;
                    releasedAt_ = 0;
                }
            });
    }

    // A moment of 0 is not known.
    void note(const QKeyEvent& key, QWindow* window)
    {
        const quint64 moment = key.timestamp();
        if (key.type() == QEvent::KeyRelease) {
            heldIn_ = nullptr;
            releasedAt_ = moment;
            return;
        }
        const bool repeat
            = key.isAutoRepeat() || heldIn_ || (moment != 0 && releasedAt_ == moment);
        lastPress_ = Press { &key, moment, repeat };
        heldIn_ = window;
        releasedAt_ = 0;
    }

    struct Press {
        const QKeyEvent* key = nullptr;
        quint64 moment = 0;
        bool repeat = false;
    };
    Press lastPress_;
    // Where the Escape down now was pressed.
    QPointer<QWindow> heldIn_;
    quint64 releasedAt_ = 0;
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
