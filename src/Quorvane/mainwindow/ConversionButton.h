#pragma once

#include <QPushButton>

namespace Quorvane
{

// The bottom bar's large filled button (Convert or Stop): tinted, with its
// help text as tooltip and accessible description.
class ConversionButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Tint { accent, red };

    ConversionButton(
        const QString& label, const QString& help, Tint tint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Quorvane
