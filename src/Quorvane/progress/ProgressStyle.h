#pragma once

#include <QFont>
#include <QWidget>

class QLabel;

namespace Quorvane::ProgressStyle
{

// The application font scaled by `factor`, at `weight`.
QFont scaledFont(double factor, QFont::Weight weight = QFont::Normal);

// A label that shows its text as written, in the secondary colour if asked.
QLabel* plainLabel(const QString& text, const QFont& font, bool secondary = false);

// A rounded panel on the control background, radius 8.
class Panel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Fills `widget` with the colour of `role`, rounded at `radius`.
void paintRoundedBackground(QWidget& widget, QPalette::ColorRole role, int radius);

} // namespace Quorvane::ProgressStyle
