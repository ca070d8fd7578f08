#include "Quorvane/shell/DialogFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Quorvane
{

namespace
{

// The child of type T that `parent` has, if any (plain classes of this file
// carry no meta-object of their own for Qt's casts).
template <typename T> T* childOfType(const QObject* parent)
{
    for (QObject* child : parent->children()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    }
    return nullptr;
}

bool dialogShownOver(const QWidget* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->parentWidget()
            && dialog->parentWidget()->window() == window)
            return true;
    }
    return false;
}

// What a dialog came up over: its window, and the control focused in it.
class OpenedOver final : public QObject
{
public:
    OpenedOver(QDialog* dialog, QWidget* window)
        : QObject(dialog)
        , window(window)
        , control(window->focusWidget())
    {
    }

    const QPointer<QWidget> window;
    const QPointer<QWidget> control;
};

// Gives a window and its control the focus back once the dialog has gone:
// after the turn that hid it, once no popup is open, and again as the window
// system's focus reaches the window, if it had not yet. Only while the focus
// is where the dialog left it: once the user has the keyboard elsewhere (in
// another application, or another window of the program), the return gives
// up for good, so it never takes the focus from where the user put it.
class FocusReturn final : public QObject
{
public:
    FocusReturn(QWidget* window, QWidget* control, QWindow* dialog)
        : window_(window)
        , control_(control)
        , dialog_(dialog)
    {
        // One return per window: the latest dialog's.
        delete childOfType<FocusReturn>(window);
        setParent(window);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
            if (focusTakenElsewhere())
                deleteLater();
            else if (focused && focused == window_->windowHandle())
                attemptLater();
        });
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] {
            if (focusTakenElsewhere())
                deleteLater();
        });
        attemptLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == popup_ && event->type() == QEvent::Hide) {
            popup_->removeEventFilter(this);
            popup_ = nullptr;
            attemptLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void attemptLater()
    {
        QTimer::singleShot(0, this, [this] { attempt(); });
    }

    void attempt()
    {
        // A window gone from the screen, or one that shows another dialog
        // (which hands the focus back in its turn), is left as it is.
        if (!window_ || !window_->isVisible() || dialogShownOver(window_)
            || focusTakenElsewhere()) {
            deleteLater();
            return;
        }
        // Qt takes no change of the active window while a popup is open.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (popup_ != popup) {
                if (popup_)
                    popup_->removeEventFilter(this);
                popup_ = popup;
                popup->installEventFilter(this);
            }
            return;
        }
        if (QGuiApplication::focusWindow() != window_->windowHandle()) {
            // The control takes the focus as the window becomes active.
            focusControl();
            window_->raise();
            window_->activateWindow();
            return;
        }
        // The window system's focus is on the window already; the widgets
        // may have let it pass during a popup.
        if (QApplication::activeWindow() != window_)
            QApplication::setActiveWindow(window_);
        focusControl();
        deleteLater();
    }

    // Another application has the keyboard (the program is not active), or
    // another window of the program has it. A popup or a tooltip comes and
    // goes with the controls; no window at all, with the program active, is
    // the dialog's own window gone meanwhile.
    bool focusTakenElsewhere() const
    {
        if (!window_ || QGuiApplication::applicationState() != Qt::ApplicationActive)
            return true;
        const QWindow* focused = QGuiApplication::focusWindow();
        return focused && focused != window_->windowHandle() && focused != dialog_
            && focused->type() != Qt::Popup && focused->type() != Qt::ToolTip;
    }

    void focusControl() const
    {
        if (control_ && control_->window() == window_ && control_->isVisible()
            && control_->isEnabled())
            control_->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
    QPointer<QWindow> dialog_;
    QPointer<QWidget> popup_;
};

class DialogWatcher final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous())
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                type == QEvent::Show ? shown(dialog) : hidden(dialog);
        return QObject::eventFilter(watched, event);
    }

private:
    static void shown(QDialog* dialog)
    {
        QWidget* parent = dialog->parentWidget();
        if (!parent)
            return;
        delete childOfType<OpenedOver>(dialog);
        new OpenedOver(dialog, parent->window());
    }

    static void hidden(QDialog* dialog)
    {
        auto* over = childOfType<OpenedOver>(dialog);
        if (over && over->window)
            new FocusReturn(over->window, over->control, dialog->windowHandle());
        delete over;
    }
};

} // namespace

void returnFocusAfterDialogs()
{
    static QPointer<DialogWatcher> watcher;
    if (watcher)
        return;
    watcher = new DialogWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace Quorvane
