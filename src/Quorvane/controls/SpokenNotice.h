#pragma once

#include <QWidget>

namespace Quorvane
{

// A message for screen readers only, such as "no matching topics" after a
// search: a notification that takes no room and draws nothing. Qt's AT-SPI
// bridge sends a change of name or description without its text, which a
// reader cannot speak; a notification that shows is read out with its name.
class SpokenNotice : public QWidget
{
    Q_OBJECT

public:
    explicit SpokenNotice(QWidget* parent = nullptr);

    // Says `text` (once per call); an empty text withdraws the notice.
    void say(const QString& text);
    QString text() const { return accessibleName(); }
};

} // namespace Quorvane
