#pragma once

#include "Quorvane/core/Presets.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Quorvane
{

class ContentView;

// The rows of the presets card's menu and which one is chosen, without
// widgets. The rows follow the preset store at once; the choice is the row
// whose whole preset equals the window's selectedAnyPreset, so after the
// preset manager edits the chosen preset no row is chosen until the user
// picks one.
class PresetMenuModel : public QObject
{
    Q_OBJECT

public:
    struct Row {
        enum class Kind { noPreset, preset, divider };
        Kind kind = Kind::noPreset;
        std::optional<AnyPreset> preset;
        QString text; // empty for the divider

        bool operator==(const Row&) const = default;
    };

    explicit PresetMenuModel(ContentView& view, QObject* parent = nullptr);

    // "Select a preset…", the video presets, a divider when both kinds are
    // present, the audio presets.
    const QList<Row>& rows() const { return rows_; }
    // The chosen row; -1 when the selection is no longer in the list.
    int chosenRow() const;
    // The user picked a row: a change of selection applies the preset.
    void pick(int row);

    // "Name — summary".
    static QString presetRowLabel(const AnyPreset& preset);

signals:
    void rowsChanged();
    void chosenRowChanged();

private:
    void rebuildRows();

    ContentView& view_;
    QList<Row> rows_;
};

} // namespace Quorvane
