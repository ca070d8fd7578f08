#pragma once

#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLabel;
class QSlider;

namespace Quorvane
{

// What the window's own controls tell assistive tools beyond what Qt's
// standard interfaces say. The interfaces come from an accessibility factory
// that every function below installs (once) before it is needed.

// Installs the factory; called by the functions below, and harmless again.
void installControlAccessibility();

// A slider whose positions are steps of 1/`stepsPerUnit` of the value shown
// beside it (the peak target moves in tenths of a dB): its accessible value,
// range and step read as that value (-0.2 rather than -2), and a value set
// through the accessibility interface moves it to the nearest position.
// `unitDescription` says what the number is in ("Value in dBFS"), since an
// accessible value is a bare number. Every slider reports its value as
// shown, with one step per unit unless told otherwise.
void describeSliderValue(QSlider* slider, int stepsPerUnit, const QString& unitDescription);

// Gives `slider` the labelled-by relation to `label` where the two do not
// share a parent widget (a QLabel buddy gives it only between siblings).
void labelSliderBy(QSlider* slider, QLabel* label);

// Gives the text `text`, read by its name, the labelled-by relation to
// `label` (a text that is not its sibling). Call before the text is named.
void labelTextBy(QLabel* text, QLabel* label);

// `text` as a label's name is spoken: without the colon that ends a visible
// label ("Sample Rate:" reads "Sample Rate").
QString withoutTrailingColon(QString text);

// Names `label` by its text without the trailing colon, which a screen
// reader would otherwise say along with the control it labels. What the
// label shows is unchanged.
void nameLabelWithoutColon(QLabel* label);

// A choice as spoken: the tick that marks a recommended choice on screen
// ("256 kbps ✓") is said as a word ("256 kbps, recommended").
QString spokenChoice(const QString& shown);

// Every pop-up picker (a combo box that cannot be typed in) is named by its
// label and its choice together, "Codec: H.264"; a new choice is also a
// change of its value, which screen readers announce. The label is the picker's own
// accessible name, else the text of the label whose buddy it is.
// A picker whose choice was changed with its signals blocked calls this so
// that assistive tools read its name again.
void pickerChoiceShown(QComboBox* picker);

// Marks `button` as one that shows or hides a part of the window, and tells
// assistive tools whether that part is now expanded or collapsed (a change
// is also a change of its value, which screen readers announce).
void setDisclosureExpanded(QAbstractButton* button, bool expanded);

// Qt names a list alone as it takes the focus ("Help, list with 9 items"),
// not the row that wears the ring; it names a row only when the current row
// changes. After this call, `list` names its current row each time it takes
// the focus, after the list itself.
void nameCurrentRowOnFocus(QAbstractItemView* list);

// Qt tells assistive tools that a list's current row is focused whether or
// not the list has the keyboard focus, so a window would report two focused
// controls (a search field and the row chosen in the list beside it). After
// this call `list` has a current row only while it has the focus: it sets it
// down as the focus leaves (the chosen row stays selected) and takes the
// selected row up again as the focus comes back, without a change of row
// being reported either time.
void keepCurrentRowOnlyWhileFocused(QAbstractItemView* list);

} // namespace Quorvane
