#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;
class QWidget;

namespace Quorvane
{

// Keyboard focus has to be seen: every focus indicator is drawn in a colour
// that stands at least 3:1 against what surrounds it (WCAG's non-text
// contrast), in the light and in the dark appearance alike.

// The contrast ratio of two opaque colours, from 1 (same luminance) to 21.
double contrastRatio(const QColor& first, const QColor& second);

// The least contrast a focus indicator or a control's outline keeps against
// its surroundings.
inline constexpr double minimumIndicatorContrast = 3.0;

// The accent, lightened or darkened just as far as it takes to keep
// `minimumIndicatorContrast` against every surface of `palette` a control
// can stand on or be drawn on (window, base, card, and a button's face from
// its button colour to the lit top of its gradient).
QColor focusIndicatorColor(const QPalette& palette);

// The outline of an unchecked box or an empty field on the same surfaces:
// the secondary text colour, which keeps the same contrast.
QColor controlOutlineColor(const QPalette& palette);

// Makes the control that holds focus when `window` opens (each time it is
// shown) show its ring, as later keyboard focus does. Qt shows focus only
// after a Tab or a shortcut has moved it, so the first focus of a new window
// (the control a screen reader names first) would otherwise be unmarked.
void showFocusFromTheStart(QWidget* window);

// A button that stands on a surface of its own face's contrast class (the
// white "Add" on the accent Files band) sets this property to true: its ring
// is then drawn inside the face, `focusRingInset` in from its edge, where the
// face surrounds it on both sides (past the style's frame and a band of the
// face at least 2 wide), instead of at the edge against the surface it
// stands on.
inline constexpr char focusRingInsideProperty[] = "focusRingInside";
inline constexpr int focusRingInset = 3;

// Draws the focus ring: a 2-point rounded outline just inside `rect`.
void drawFocusRing(QPainter* painter, const QRectF& rect, const QColor& colour, qreal radius = 3);

} // namespace Quorvane
