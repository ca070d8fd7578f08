#pragma once

#include "Quorvane/core/Presets.h"

#include <QList>
#include <QObject>
#include <QUuid>

namespace Quorvane
{

// The presets of this process, in memory only: filled with the built-in set
// when created and by the preset manager's factory reset; nothing is saved.
// Video presets always come before audio presets. Lives on the GUI thread;
// every change of the list emits allPresetsChanged.
class PresetStore : public QObject
{
    Q_OBJECT

public:
    // Holds the built-in presets from the start.
    explicit PresetStore(QObject* parent = nullptr);

    const QList<AnyPreset>& allPresets() const { return allPresets_; }

    // Replaces the whole list with the ten built-in presets, each with a
    // fresh identifier; user presets are discarded.
    void loadFactoryPresets();
    // A video preset goes directly after the last video preset (at the front
    // when there is none); an audio preset goes to the end.
    void addPreset(const AnyPreset& preset);
    // Replaces the first preset with the same identifier in place (the kind
    // may change); nothing happens when there is none.
    void updatePreset(const AnyPreset& preset);
    // Removes every preset with this identifier.
    void deletePreset(const QUuid& id);

    // The ten built-in presets, five video then five audio, with fresh identifiers.
    static QList<AnyPreset> builtInPresets();

signals:
    void allPresetsChanged();

private:
    QList<AnyPreset> allPresets_;
};

} // namespace Quorvane
