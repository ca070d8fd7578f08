#pragma once

#include <QWidget>

class QVariantAnimation;

namespace Quorvane
{

// What the file list shows while it is empty: a symbol and two lines of
// help on the text background. While files are dragged over the card the
// symbol turns into a violet plus and the area gets a violet outline.
class FilesEmptyStateView : public QWidget
{
    Q_OBJECT

public:
    explicit FilesEmptyStateView(QWidget* parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // The symbol shown for the current state.
    QString symbolName() const;
    // 0 without highlight, 1 with; in between while it changes.
    qreal highlightAmount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool highlighted_ = false;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace Quorvane
