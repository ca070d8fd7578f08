#pragma once

#include <QLabel>

namespace Quorvane
{

// One line of plain text, shortened in the middle when it does not fit; the
// whole text is its tooltip.
class MiddleElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // A tooltip that shows `text` as written, even when it looks like markup.
    static QString plainToolTip(const QString& text);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
};

} // namespace Quorvane
