#pragma once

#include "Quorvane/controls/LabelledGroup.h"

class QLabel;

namespace Quorvane
{

class ContentView;
class LevelProcessingPanel;
class MenuPicker;

// The "Audio Settings" card's controls for an audio output: codec, sample
// rate, bit depth (PCM) or bit rate (compressed codecs) with its caption,
// and the level processing. The menus have no labels of their own: the
// card's title labels them for assistive tools.
class AudioSettingsCardWidget : public LabelledGroup
{
    Q_OBJECT

public:
    explicit AudioSettingsCardWidget(ContentView& view, QWidget* parent = nullptr);

    MenuPicker* codecMenu() const { return codecMenu_; }
    MenuPicker* sampleRateMenu() const { return sampleRateMenu_; }
    MenuPicker* bitDepthMenu() const { return bitDepthMenu_; }
    MenuPicker* bitrateMenu() const { return bitrateMenu_; }
    QLabel* bitrateCaption() const { return caption_; }
    LevelProcessingPanel* levelPanel() const { return levelPanel_; }

private:
    void refresh();

    ContentView& view_;
    MenuPicker* codecMenu_ = nullptr;
    MenuPicker* sampleRateMenu_ = nullptr;
    MenuPicker* bitDepthMenu_ = nullptr;
    MenuPicker* bitrateMenu_ = nullptr;
    QLabel* caption_ = nullptr;
    LevelProcessingPanel* levelPanel_ = nullptr;
};

} // namespace Quorvane
