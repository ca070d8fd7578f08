#pragma once

#include <QWidget>

class QLabel;

namespace Quorvane
{

class ContentView;
class LevelProcessingPanel;
class MenuPicker;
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
    MenuPicker* audioCodecMenu() const { return audioCodecMenu_; }
    MenuPicker* sampleRateMenu() const { return sampleRateMenu_; }
    QWidget* bitDepthRow() const { return bitDepthRow_; }
    MenuPicker* bitDepthMenu() const { return bitDepthMenu_; }
    QWidget* bitrateRow() const { return bitrateRow_; }
    MenuPicker* bitrateMenu() const { return bitrateMenu_; }
    QLabel* bitrateRecommendation() const { return recommendation_; }
    LevelProcessingPanel* levelPanel() const { return levelPanel_; }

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
    MenuPicker* audioCodecMenu_ = nullptr;
    MenuPicker* sampleRateMenu_ = nullptr;
    QWidget* bitDepthRow_ = nullptr;
    MenuPicker* bitDepthMenu_ = nullptr;
    QWidget* bitrateRow_ = nullptr;
    MenuPicker* bitrateMenu_ = nullptr;
    QLabel* recommendation_ = nullptr;
    LevelProcessingPanel* levelPanel_ = nullptr;
};

} // namespace Quorvane
