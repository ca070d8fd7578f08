#pragma once

#include "Quorvane/mainwindow/AudioSettingsRows.h"

#include <QWidget>

class QLabel;

namespace Quorvane
{

class ContentView;
class QualityModeControls;
class SegmentedControl;

// The "Video Settings" card's rows: video codec, size, frame rate, quality,
// interlacing, and the handling of the sound with its codec, rate, depth or
// bit rate and level processing. Rows come and go with the state they
// depend on; every value lives in the model.
class VideoSettingsCardWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VideoSettingsCardWidget(ContentView& view, QWidget* parent = nullptr);

    MenuPicker* codecMenu() const { return codecMenu_; }
    MenuPicker* resolutionMenu() const { return resolutionMenu_; }
    MenuPicker* frameRateMenu() const { return frameRateMenu_; }
    QualityModeControls* qualityControls() const { return quality_; }
    MenuPicker* interlacingMenu() const { return interlacingMenu_; }
    QLabel* interlacingNote() const { return interlacingNote_; }
    SegmentedControl* audioHandlingControl() const { return audioHandling_; }
    QWidget* reencodeGroup() const { return reencodeGroup_; }
    MenuPicker* audioCodecMenu() const { return audio_.codecMenu; }
    MenuPicker* sampleRateMenu() const { return audio_.sampleRateMenu; }
    QWidget* bitDepthRow() const { return audio_.bitDepthRow; }
    MenuPicker* bitDepthMenu() const { return audio_.bitDepthMenu; }
    QWidget* bitrateRow() const { return audio_.bitrateRow; }
    MenuPicker* bitrateMenu() const { return audio_.bitrateMenu; }
    QLabel* bitrateRecommendation() const { return audio_.bitrateCaption; }
    LevelProcessingPanel* levelPanel() const { return audio_.levelPanel; }

private:
    void refresh();

    ContentView& view_;
    MenuPicker* codecMenu_ = nullptr;
    MenuPicker* resolutionMenu_ = nullptr;
    MenuPicker* frameRateMenu_ = nullptr;
    QualityModeControls* quality_ = nullptr;
    MenuPicker* interlacingMenu_ = nullptr;
    QLabel* interlacingNote_ = nullptr;
    SegmentedControl* audioHandling_ = nullptr;
    QWidget* reencodeGroup_ = nullptr;
    AudioSettingsRows audio_;
};

} // namespace Quorvane
