#pragma once

#include "Quorvane/controls/LabelledGroup.h"
#include "Quorvane/mainwindow/AudioSettingsRows.h"

class QLabel;

namespace Quorvane
{

class ContentView;

// The "Audio Settings" card's controls for an audio output: codec, sample
// rate, bit depth (PCM) or bit rate (compressed codecs) with its caption,
// and the level processing. The menus have no labels of their own: the
// card's title labels them for assistive tools.
class AudioSettingsCardWidget : public LabelledGroup
{
    Q_OBJECT

public:
    explicit AudioSettingsCardWidget(ContentView& view, QWidget* parent = nullptr);

    MenuPicker* codecMenu() const { return rows_.codecMenu; }
    MenuPicker* sampleRateMenu() const { return rows_.sampleRateMenu; }
    MenuPicker* bitDepthMenu() const { return rows_.bitDepthMenu; }
    MenuPicker* bitrateMenu() const { return rows_.bitrateMenu; }
    QLabel* bitrateCaption() const { return rows_.bitrateCaption; }
    LevelProcessingPanel* levelPanel() const { return rows_.levelPanel; }

private:
    void refresh();

    ContentView& view_;
    AudioSettingsRows rows_;
};

} // namespace Quorvane
