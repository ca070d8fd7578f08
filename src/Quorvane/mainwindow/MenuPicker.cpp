/*
 * A combo box whose rows carry integer keys as item data. setRows rebuilds the list and
 * setChosenKey moves the current index, both with signals blocked and both followed by
 * pickerChoiceShown; only activated, which comes from the user, becomes picked with the row's key.
 */
#include "Quorvane/mainwindow/MenuPicker.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/mainwindow/SettingsRows.h"

#include <QSignalBlocker>

namespace Quorvane
{

MenuPicker::MenuPicker(const QString& accessibleName, QWidget* parent)
    : QComboBox(parent)
{
    // Before the picker is named, which asks for its interface.
    installControlAccessibility();
    setAccessibleName(accessibleName);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setFocusPolicy(Qt::StrongFocus);
    applyAccentTint(this);
    // `activated` comes from the user only, also when the same row is picked
    // again; the card decides whether that is a change.
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Rows without data, such as separators, give an invalid key and emit nothing.
        const QVariant key = itemData(index);
        if (key.isValid())
            emit picked(key.toInt());
    });
}

void MenuPicker::setRows(const QList<Row>& rows)
{
    // Equal rows leave the list alone, so the shown choice is not cleared.
    if (rows == rows_)
        return;
    const QSignalBlocker blocker(this);
    rows_ = rows;
    clear();
    for (const Row& row : rows_) {
        if (row.divider) {
            insertSeparator(count());
            continue;
        }
        addItem(row.text, row.key);
        if (const QString spoken = spokenChoice(row.text); spoken != row.text)
            setItemData(count() - 1, spoken, Qt::AccessibleTextRole);
        if (!row.toolTip.isEmpty())
            setItemData(count() - 1, row.toolTip, Qt::ToolTipRole);
    }
    // No row is shown chosen until the next setChosenKey.
    setCurrentIndex(-1);
    pickerChoiceShown(this);
}

void MenuPicker::setChosenKey(std::optional<int> key)
{
    // No key, or a key not among the rows, maps to -1: no row shown chosen.
    const int index = key ? findData(*key) : -1;
    if (index == currentIndex())
        return;
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
    pickerChoiceShown(this);
}

QStringList MenuPicker::rowTexts() const
{
    QStringList texts;
    for (const Row& row : rows_) {
        if (!row.divider)
            texts.append(row.text);
    }
    return texts;
}

} // namespace Quorvane
