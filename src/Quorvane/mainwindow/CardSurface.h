#pragma once

#include <QWidget>

class QVBoxLayout;

namespace Quorvane
{

// The rounded surface that the window's cards stand on: the content in a
// vertical stack inside an inset, filled with the control background,
// clipped to rounded corners, with a soft shadow below.
class CardSurface : public QWidget
{
    Q_OBJECT

public:
    struct Look {
        int inset = 20;
        int spacing = 12;
        int cornerRadius = 16;
        bool filled = true; // false: the content paints its own background
        double shadowOpacity = 0.05;
        int shadowBlur = 2;
        int shadowOffsetY = 1;
    };

    static Look cardLook() { return {}; }

    explicit CardSurface(QWidget* parent = nullptr);
    CardSurface(const Look& look, QWidget* parent = nullptr);

    // The stack the card's content goes into.
    QVBoxLayout* contentLayout() const { return layout_; }
    const Look& look() const { return look_; }
    // Where the surface is painted: the whole width, short of the shadow's
    // room above and below.
    QRect surfaceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    QVBoxLayout* layout_ = nullptr;
};

} // namespace Quorvane
