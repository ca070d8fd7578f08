#include "Quorvane/controls/ControlAccessibility.h"

#include "Quorvane/controls/AccessibleEvents.h"
#include "Quorvane/controls/SpokenNotice.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace Quorvane
{

namespace
{

constexpr char stepsPerUnitProperty[] = "quorvaneStepsPerUnit";
constexpr char labelProperty[] = "quorvaneAccessibleLabel";
constexpr char expandedProperty[] = "quorvaneDisclosureExpanded";
constexpr char changeProperty[] = "quorvaneAnnouncedChange";

// Pickers and disclosure buttons carry a value only so that a change of
// choice or state reaches a screen reader: Qt's AT-SPI bridge passes on a
// change of value, but neither a change of a picker's name nor of a
// button's expanded state with its text. Orca says nothing when a new value
// equals the last one it announced, from whichever control; so the value is
// the number of the change, from one count for the whole program, which
// never repeats.
void markChange(QObject* control)
{
    static qint64 changes = 0;
    control->setProperty(changeProperty, ++changes);
}

QVariant changeNumber(const QObject* control)
{
    return control->property(changeProperty).toLongLong();
}

// Qt's AT-SPI bridge passes on a change of the checked, enabled and active
// states only; a reader's cache keeps any other state as it first read it
// (a disclosure button stays "collapsed" after it opened). This sends the
// change as the bridge sends its own, on the bridge's connection to the
// accessibility bus; without that connection (no assistive tool, or a Qt
// that names it otherwise) nothing is sent and the result is false.
bool sendStateChange(QObject* object, const QString& state, bool value)
{
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected() || !QAccessible::isActive())
        return false;
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        return false;
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/")
        + QString::number(QAccessible::uniqueId(interface));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService()
                << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
    application.endStructure();
    signal << state << int(value) << 0 << QVariant::fromValue(QDBusVariant(QVariant(0)))
           << QVariant::fromValue(application);
    return bus.send(signal);
}

// `found` with the labelled-by relation to the label stored on `control`.
QList<QPair<QAccessibleInterface*, QAccessible::Relation>> withStoredLabel(
    const QObject* control, QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found)
{
    auto* label = control->property(labelProperty).value<QObject*>();
    QAccessibleInterface* labelInterface
        = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
    if (!labelInterface)
        return found;
    for (const auto& [other, relation] : found) {
        if (other == labelInterface && relation == QAccessible::Label)
            return found;
    }
    found.append({ labelInterface, QAccessible::Label });
    return found;
}

void storeLabel(QWidget* control, QLabel* label)
{
    control->setProperty(labelProperty, QVariant::fromValue<QObject*>(label));
    QObject::connect(label, &QObject::destroyed, control,
        [control] { control->setProperty(labelProperty, QVariant()); });
}

// A text to be read, labelled by another text that is not its sibling.
class LabelledText : public QAccessibleWidget
{
public:
    explicit LabelledText(QLabel* text)
        : QAccessibleWidget(text, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = static_cast<QLabel*>(object())->text();
        return text;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        return (match & QAccessible::Label) ? withStoredLabel(object(), found) : found;
    }
};

// A slider read as the value its label shows.
class ShownValueSlider : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ShownValueSlider(QSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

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
            const int decimals = steps > 1 ? int(std::ceil(std::log10(double(steps)))) : 0;
            return QString::number(shown(slider()->value()), 'f', decimals);
        }
        return QAccessibleWidget::text(kind);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        return (match & QAccessible::Label) ? withStoredLabel(object(), found) : found;
    }

    QVariant currentValue() const override { return shown(slider()->value()); }
    void setCurrentValue(const QVariant& value) override
    {
        if (slider()->isEnabled())
            slider()->setValue(int(std::lround(value.toDouble() * stepsPerUnit())));
    }
    QVariant maximumValue() const override { return shown(slider()->maximum()); }
    QVariant minimumValue() const override { return shown(slider()->minimum()); }
    QVariant minimumStepSize() const override { return shown(slider()->singleStep()); }

private:
    QSlider* slider() const { return static_cast<QSlider*>(object()); }
    int stepsPerUnit() const
    {
        const int steps = slider()->property(stepsPerUnitProperty).toInt();
        return steps > 0 ? steps : 1;
    }
    // Dividing (not multiplying by 0.1) gives the double nearest the shown
    // number: -2 tenths read -0.2 exactly as printed.
    double shown(int position) const { return double(position) / stepsPerUnit(); }
};

// A button that shows or hides a part of the window, with its state (sent to
// the bus by sendStateChange). Where that cannot be sent, a change of state
// is a change of value (markChange), on which a reader says the state again.
class DisclosureButton : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit DisclosureButton(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return changeNumber(object()); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return changeNumber(object()); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = expanded();
        state.collapsed = !expanded();
        return state;
    }

    QStringList actionNames() const override
    {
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
    bool expanded() const { return button()->property(expandedProperty).toBool(); }
};

// A pop-up picker (a combo box that cannot be typed in). Qt names a picker
// by its choice and leaves its label to the labelled-by relation, but a
// screen reader then says the label alone: Orca speaks a label in place of
// the name, and reads a picker's value only through a selection or text
// interface, neither of which Qt 6.4's combo boxes have. So the name here
// carries both, "Codec: H.264", and no labelled-by relation hides it. A new
// choice is a change of value (markChange), on which the reader says the
// name again (a change of a picker's name it drops as redundant).
class PopUpPicker : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit PopUpPicker(QComboBox* picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return spokenChoice(picker()->currentText());
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QString label = labelText();
        const QString choice = spokenChoice(picker()->currentText());
        if (label.isEmpty() || choice.isEmpty())
            return label.isEmpty() ? choice : label;
        return label + QStringLiteral(": ") + choice;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> kept;
        for (const auto& pair : QAccessibleWidget::relations(match)) {
            if (pair.second != QAccessible::Label)
                kept.append(pair);
        }
        return kept;
    }

    QStringList actionNames() const override
    {
        return QStringList { showMenuAction(), pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (picker()->isEnabled())
                picker()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QVariant currentValue() const override { return changeNumber(object()); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return changeNumber(object()); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    QComboBox* picker() const { return static_cast<QComboBox*>(object()); }

    // The name given to the picker, else the text of the label whose buddy
    // it is, without its colon.
    QString labelText() const
    {
        QString label = picker()->accessibleName();
        if (label.isEmpty() && picker()->parentWidget()) {
            for (const QLabel* candidate : picker()->parentWidget()->findChildren<QLabel*>()) {
                if (candidate->buddy() == picker()) {
                    label = candidate->text();
                    break;
                }
            }
        }
        label.remove(QLatin1Char('&'));
        return withoutTrailingColon(label);
    }
};

QAccessibleInterface* controlInterface(const QString&, QObject* object)
{
    if (auto* slider = qobject_cast<QSlider*>(object))
        return new ShownValueSlider(slider);
    if (auto* text = qobject_cast<QLabel*>(object)) {
        if (text->property(labelProperty).isValid())
            return new LabelledText(text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        if (button->property(expandedProperty).isValid())
            return new DisclosureButton(button);
    }
    if (auto* picker = qobject_cast<QComboBox*>(object)) {
        if (!picker->isEditable()) {
            // The user's change of choice renames the picker before its
            // value event goes out, so a reader's cached name is dropped
            // in time.
            QObject::connect(picker, &QComboBox::currentIndexChanged, picker,
                [picker] { pickerChoiceShown(picker); });
            return new PopUpPicker(picker);
        }
    }
    if (auto* notice = qobject_cast<SpokenNotice*>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    return nullptr;
}

} // namespace

QString withoutTrailingColon(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

void nameLabelWithoutColon(QLabel* label)
{
    const QString name = withoutTrailingColon(label->text());
    if (name != label->text())
        label->setAccessibleName(name);
}

QString spokenChoice(const QString& shown)
{
    static const QString tick = QStringLiteral(" ✓");
    if (!shown.endsWith(tick))
        return shown;
    return shown.left(shown.size() - tick.size()) + QStringLiteral(", recommended");
}

void installControlAccessibility()
{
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
    storeLabel(slider, label);
}

void labelTextBy(QLabel* text, QLabel* label)
{
    installControlAccessibility();
    storeLabel(text, label);
}

void pickerChoiceShown(QComboBox* picker)
{
    markChange(picker);
    if (!accessibleEventsWanted())
        return;
    QAccessibleEvent event(picker, QAccessible::NameChanged);
    sendAccessibleEvent(&event);
}

void setDisclosureExpanded(QAbstractButton* button, bool expanded)
{
    installControlAccessibility();
    const QVariant before = button->property(expandedProperty);
    button->setProperty(expandedProperty, expanded);
    if (before.isValid() && before.toBool() != expanded) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
        // Collapsed first: a reader says the state when "expanded" changes.
        const bool sent = sendStateChange(button, QStringLiteral("collapsed"), !expanded)
            && sendStateChange(button, QStringLiteral("expanded"), expanded);
        markChange(button);
        if (!sent) {
            // A change of value is passed on by the bridge itself; a reader
            // then says the state again, if maybe as it last read it.
            QAccessibleValueChangeEvent valueEvent(button, changeNumber(button));
            QAccessible::updateAccessibility(&valueEvent);
        }
    }
}

void nameCurrentRowOnFocus(QAbstractItemView* list)
{
    class RowNamer : public QObject
    {
    public:
        using QObject::QObject;

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::FocusIn) {
                auto* list = static_cast<QAbstractItemView*>(watched);
                // After the list's own focus event, which Qt sends once the
                // focus-in has been handled.
                QMetaObject::invokeMethod(
                    list, [list] { nameCurrentRow(list); }, Qt::QueuedConnection);
            }
            return false;
        }

    private:
        static void nameCurrentRow(QAbstractItemView* list)
        {
            const QModelIndex current = list->currentIndex();
            if (!list->hasFocus() || !current.isValid() || !accessibleEventsWanted())
                return;
            QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
            QAccessibleTableInterface* table = view ? view->tableInterface() : nullptr;
            QAccessibleInterface* row
                = table ? table->cellAt(current.row(), current.column()) : nullptr;
            const int child = row ? view->indexOfChild(row) : -1;
            if (child < 0)
                return;
            QAccessibleEvent event(list, QAccessible::Focus);
            event.setChild(child);
            sendAccessibleEvent(&event);
        }
    };
    list->installEventFilter(new RowNamer(list));
}

void keepCurrentRowOnlyWhileFocused(QAbstractItemView* list)
{
    class CurrentRowKeeper : public QObject
    {
    public:
        explicit CurrentRowKeeper(QAbstractItemView* list)
            : QObject(list)
            , list_(list)
        {
            // A row chosen by the program while the list has no focus is
            // selected; it is current only until the next turn.
            connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { setDownLater(); });
            setDownLater();
        }

        bool eventFilter(QObject*, QEvent* event) override
        {
            // Before the list's own focus-in, which would otherwise make its
            // first row current.
            if (event->type() == QEvent::FocusIn)
                takeUp();
            else if (event->type() == QEvent::FocusOut)
                setDownLater();
            return false;
        }

    private:
        void setDownLater()
        {
            QMetaObject::invokeMethod(
                this, [this] { setDown(); }, Qt::QueuedConnection);
        }

        void setDown()
        {
            QItemSelectionModel* selection = list_->selectionModel();
            if (list_->hasFocus() || !selection || !selection->currentIndex().isValid())
                return;
            const QSignalBlocker quiet(selection);
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }

        void takeUp()
        {
            QItemSelectionModel* selection = list_->selectionModel();
            if (!selection || selection->currentIndex().isValid())
                return;
            const QModelIndexList chosen = selection->selectedIndexes();
            if (chosen.isEmpty())
                return;
            const QSignalBlocker quiet(selection);
            selection->setCurrentIndex(chosen.first(), QItemSelectionModel::NoUpdate);
        }

        QAbstractItemView* list_;
    };
    list->installEventFilter(new CurrentRowKeeper(list));
}

} // namespace Quorvane
