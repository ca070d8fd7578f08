#pragma once

#include "Quorvane/controls/ProminentButton.h"

namespace Quorvane
{

// The bottom bar's large prominent button (Convert or Stop): tinted, with
// its help text as tooltip and accessible description.
class ConversionButton : public ProminentButton
{
    Q_OBJECT

public:
    enum class Tint { accent, red };

    ConversionButton(
        const QString& label, const QString& help, Tint tint, QWidget* parent = nullptr);

    // While the button cannot be pressed for a passing reason, its tooltip
    // and accessible description say why; an empty reason restores the help.
    void setUnavailableReason(const QString& reason);

private:
    QString help_;
};

} // namespace Quorvane
