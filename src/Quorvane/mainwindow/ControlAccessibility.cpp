/*
 * Gives sliders and disclosure buttons their own accessibility interfaces, driven by dynamic
 * properties on the widgets. The first call to any public function installs one factory. For a
 * QSlider it returns a ShownValueSlider; for a button already carrying the expanded property it
 * returns a DisclosureButton; otherwise it returns nullptr, which leaves Qt's default interface.
 * describeSliderValue, labelSliderBy and setDisclosureExpanded only store properties (and a
 * description) that the interfaces read on every query, so the interfaces keep no state of their
 * own. A button is made a DisclosureButton only if its property is set when the factory is asked
 * for that button.
 */
#include "Quorvane/mainwindow/ControlAccessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace Quorvane
{

namespace
{

// Property names shared by the setters below and the interfaces that read them.
constexpr char stepsPerUnitProperty[] = "quorvaneStepsPerUnit";
constexpr char labelProperty[] = "quorvaneAccessibleLabel";
constexpr char expandedProperty[] = "quorvaneDisclosureExpanded";

// A slider read as the value its label shows.
class ShownValueSlider : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ShownValueSlider(QSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    // Exposing the value interface makes readers report shown values rather than raw slider
    // positions.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            const int steps = stepsPerUnit();
            // One decimal per power of ten: 10 steps per unit gives ceil(log10 10) = 1, so
            // position 25 reads "2.5"; 100 gives 2 decimals, and 1 step gives 0.
            const int decimals = steps > 1 ? int(std::ceil(std::log10(double(steps)))) : 0;
            return QString::number(shown(slider()->value()), 'f', decimals);
        }
        return QAccessibleWidget::text(kind);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        // Only label queries gain the stored label; any other relation passes through unchanged.
        if (!(match & QAccessible::Label))
            return found;
        auto* label = slider()->property(labelProperty).value<QObject*>();
        QAccessibleInterface* labelInterface
            = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
        if (!labelInterface)
            return found;
        // If Qt already reports the same label relation it is returned as is, so the label is
        // never listed twice.
        for (const auto& [other, relation] : found) {
            if (other == labelInterface && relation == QAccessible::Label)
                return found;
        }
        found.append({ labelInterface, QAccessible::Label });
        return found;
    }

    QVariant currentValue() const override { return shown(slider()->value()); }
    // Ignored while disabled. A shown value is turned back into a position by rounding to the
    // nearest step: 2.47 at 10 steps gives 25, which QSlider then clamps to its range.
    void setCurrentValue(const QVariant& value) override
    {
        if (slider()->isEnabled())
            slider()->setValue(int(std::lround(value.toDouble() * stepsPerUnit())));
    }
    QVariant maximumValue() const override { return shown(slider()->maximum()); }
    QVariant minimumValue() const override { return shown(slider()->minimum()); }
    // In shown units: a single step of 1 at 10 steps per unit reads 0.1.
    QVariant minimumStepSize() const override { return shown(slider()->singleStep()); }

private:
    QSlider* slider() const { return static_cast<QSlider*>(object()); }
    int stepsPerUnit() const
    {
        const int steps = slider()->property(stepsPerUnitProperty).toInt();
        // A missing, zero or negative property counts as 1, so raw positions are shown and shown()
        // never divides by zero.
        return steps > 0 ? steps : 1;
    }
    // Dividing (not multiplying by 0.1) gives the double nearest the shown
    // number: -2 tenths read -0.2 exactly as printed.
    double shown(int position) const { return double(position) / stepsPerUnit(); }
};

// A button that shows or hides a part of the window, with its state.
class DisclosureButton : public QAccessibleWidget
{
public:
    explicit DisclosureButton(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // When no accessible name is set, the button's own text names it.
        if (kind == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool expanded = button()->property(expandedProperty).toBool();
        // Always expandable; expanded and collapsed are set as opposites from the stored property.
        state.expandable = true;
        state.expanded = expanded;
        state.collapsed = !expanded;
        return state;
    }

    QStringList actionNames() const override
    {
        // Press comes first, ahead of the widget's own actions.
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
};

// The class-name key is ignored; the choice rests only on qobject_cast and the property.
QAccessibleInterface* controlInterface(const QString&, QObject* object)
{
    if (auto* slider = qobject_cast<QSlider*>(object))
        return new ShownValueSlider(slider);
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        if (button->property(expandedProperty).isValid())
            return new DisclosureButton(button);
    }
    return nullptr;
}

} // namespace

void installControlAccessibility()
{
    // A function-local static is initialised once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(&controlInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void describeSliderValue(QSlider* slider, int stepsPerUnit, const QString& unitDescription)
{
    installControlAccessibility();
    slider->setProperty(stepsPerUnitProperty, stepsPerUnit);
    slider->setAccessibleDescription(unitDescription);
}

void labelSliderBy(QSlider* slider, QLabel* label)
{
    installControlAccessibility();
    slider->setProperty(labelProperty, QVariant::fromValue<QObject*>(label));
    // Cleared when the label is destroyed, so relations() never queries a deleted label.
    QObject::connect(label, &QObject::destroyed, slider,
        [slider] { slider->setProperty(labelProperty, QVariant()); });
}

void setDisclosureExpanded(QAbstractButton* button, bool expanded)
{
    installControlAccessibility();
    const QVariant before = button->property(expandedProperty);
    button->setProperty(expandedProperty, expanded);
    // Notifies only on a real change of a state set earlier; the first call stores it silently.
    // Both flags mark the fields that changed, not their values.
    if (before.isValid() && before.toBool() != expanded) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace Quorvane
