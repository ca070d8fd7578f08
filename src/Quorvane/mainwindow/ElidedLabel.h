#pragma once

#include <QLabel>

namespace Quorvane
{

// A one-line plain-text label that shortens its text with an ellipsis where
// it does not fit (in the middle for names, at the head for paths) and shows
// the whole text as its tooltip.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShownText();

    Qt::TextElideMode mode_;
    QString fullText_;
};

// A tooltip that shows `text` literally: Qt would read text that looks like
// markup ("<b>take 1</b>.wav") as rich text.
QString plainTextToolTip(const QString& text);

} // namespace Quorvane
