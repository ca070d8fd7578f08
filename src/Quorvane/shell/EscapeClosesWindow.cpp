#include "Quorvane/shell/EscapeClosesWindow.h"

#include <QKeyEvent>
#include <QWidget>

namespace Quorvane
{

namespace
{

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
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Cancel)) {
                if (!key->isAutoRepeat())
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
