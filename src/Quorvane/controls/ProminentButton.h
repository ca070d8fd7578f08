#pragma once

#include <QPushButton>

namespace Quorvane
{

// A bordered prominent button: a face filled with its tint, a white label,
// and keyboard focus shown as a white ring inside the face (and only so: no
// dotted box round the label besides). The ring keeps its contrast on the
// tint whatever surrounds the button, in the light and the dark appearance
// (the style's own button face is lightened from the tint, which leaves no
// colour that stands out against both the face and a dark window).
class ProminentButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Size { regular, large };

    ProminentButton(const QString& label, const QColor& tint, Size size = Size::regular,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int cornerRadius_;
};

} // namespace Quorvane
