#pragma once

#include "Quorvane/mainwindow/MenuPicker.h"

#include <QList>
#include <QString>

class QLabel;
class QObject;
class QVBoxLayout;
class QWidget;

namespace Quorvane
{

class ContentView;
class LevelProcessingPanel;

// How the sound's menus stand on their card.
enum class AudioRowLabels {
    // Each menu alone at the leading edge; the card's title names them.
    none,
    // Each menu, in the smaller font of its card's menus, trails its label
    // ("Sample Rate:"); the bit rate caption is indented under it.
    leading,
};

// The sound's settings both settings cards show: codec, sample rate, bit
// depth (PCM), bit rate with its caption (compressed codecs), a divider and
// the level processing. Every pick goes to the model.
struct AudioSettingsRows {
    MenuPicker* codecMenu = nullptr;
    MenuPicker* sampleRateMenu = nullptr;
    QWidget* bitDepthRow = nullptr; // what shows and hides with the bit depth
    MenuPicker* bitDepthMenu = nullptr;
    QWidget* bitrateRow = nullptr; // what shows and hides with the bit rate
    MenuPicker* bitrateMenu = nullptr;
    QLabel* bitrateCaption = nullptr;
    LevelProcessingPanel* levelPanel = nullptr;

    // Shows the model's choices: `codecs` are the codec menu's rows (each card
    // offers and names them its own way), `caption` the text under the bit
    // rate menu.
    void refresh(const ContentView& view, const QList<MenuPicker::Row>& codecs,
        const QString& caption) const;
};

// Adds the rows to `stack`; the picks are received by `context`.
AudioSettingsRows addAudioSettingsRows(
    ContentView& view, QVBoxLayout* stack, QObject* context, AudioRowLabels labels);

} // namespace Quorvane
