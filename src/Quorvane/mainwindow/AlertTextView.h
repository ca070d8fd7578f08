#pragma once

#include <QTextEdit>

namespace Quorvane
{

// An alert's informative text, shown exactly as written: sentences wrap at
// spaces, and a name too long for a line (a path, a file name without
// spaces) breaks anywhere, so what is selected and copied is the text itself.
// Its height follows its width up to a part of the screen; a longer text
// scrolls inside it, so the alert always fits the screen.
class AlertTextView : public QTextEdit
{
    Q_OBJECT

public:
    // The widest the text is laid out at when it could be wider.
    static constexpr int preferredWidth = 420;
    // The tallest the view grows, as a part of the screen's available height.
    static constexpr double screenShare = 0.4;

    explicit AlertTextView(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The lines the text takes at the view's width.
    int lineCount() const;

private:
    int tallest() const;
    int textHeight(int width) const;
};

} // namespace Quorvane
