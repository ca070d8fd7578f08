#pragma once

#include "Quorvane/mainwindow/ContentView.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QSlider;

namespace Quorvane
{

class MenuPicker;
class SegmentedControl;

// The "Audio Level Processing" panel at the end of the video and audio
// cards: the level mode, then the peak or the loudness target. It writes the
// fields through their setters; the rules that follow (ContentViewLevels)
// run in the model.
class LevelProcessingPanel : public QWidget
{
    Q_OBJECT

public:
    // The slider ranges: peak in tenths of a dB, loudness in whole LUFS.
    static constexpr int peakSliderMin = -200;
    static constexpr int peakSliderMax = -2;
    static constexpr int loudnessSliderMin = -40;
    static constexpr int loudnessSliderMax = -10;

    struct LoudnessOption {
        QString text;
        AudioLevelPreset preset;
    };
    // The loudness menu's rows; "Custom" carries the current target.
    static QList<LoudnessOption> lufsPresetOptions(float lufsTarget);
    static QString peakTargetText(float dbfsTarget);
    static QString loudnessTargetText(float lufsTarget);
    // The exact float a slider position stands for.
    static float peakTargetForSlider(int position) { return static_cast<float>(position) / 10.0f; }

    explicit LevelProcessingPanel(ContentView& view, QWidget* parent = nullptr);

    SegmentedControl* modeControl() const { return modeControl_; }
    QWidget* peakGroup() const { return peakGroup_; }
    QWidget* loudnessGroup() const { return loudnessGroup_; }
    QSlider* peakSlider() const { return peakSlider_; }
    QSlider* loudnessSlider() const { return loudnessSlider_; }
    MenuPicker* loudnessMenu() const { return loudnessMenu_; }
    QLabel* peakText() const { return peakText_; }
    QLabel* loudnessText() const { return loudnessText_; }

private:
    void refresh();

    ContentView& view_;
    SegmentedControl* modeControl_ = nullptr;
    QWidget* peakGroup_ = nullptr;
    QLabel* peakText_ = nullptr;
    QSlider* peakSlider_ = nullptr;
    QWidget* loudnessGroup_ = nullptr;
    QLabel* loudnessText_ = nullptr;
    MenuPicker* loudnessMenu_ = nullptr;
    QSlider* loudnessSlider_ = nullptr;
};

} // namespace Quorvane
