#pragma once

#include <QString>

class QLabel;
class QWidget;
class QFont;

namespace Quorvane
{

// Small pieces the settings cards are made of.

// The accent tint of pickers, sliders and segmented controls.
void applyAccentTint(QWidget* control);

// A settings row: the label at the leading edge, flexible space, the control
// at the trailing edge. The label is selectable plain text.
QWidget* makeSettingsRow(const QString& label, QWidget* control);

// A plain-text label in the given font; `secondary` uses the secondary text
// colour.
QLabel* makeTextLabel(const QString& text, const QFont& font, bool secondary = false);

// Shrinks `control`'s font to the size of the video card's menus.
void useCompactFont(QWidget* control);

// A thin horizontal divider with `margin` of space above and below.
QWidget* makeDivider(int margin = 0);

} // namespace Quorvane
