#pragma once

#include "Quorvane/core/PresetStore.h"
#include "Quorvane/shell/PresetManagerModel.h"

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace Quorvane
{

// The preset editor's form: the sections "General", "Video Settings" (video
// formats only), "Audio Settings", "Audio Level Processing" and "Metadata
// Settings". Each control writes one editing field of the model and nothing
// else; the form shows the model's fields and redraws whenever they change.
// Hidden rows keep their fields. A slider shows a stored value outside its
// range at its end but leaves the field alone until the user moves it.
class PresetEditorForm : public QWidget
{
    Q_OBJECT

public:
    explicit PresetEditorForm(PresetManagerModel& model, QWidget* parent = nullptr);

    // The titles of the sections now shown, in order.
    QStringList visibleSectionTitles() const;

    template <typename T> using Options = std::vector<std::pair<QString, T>>;

private:
    QGroupBox* addSection(const QString& title, QFormLayout*& rows);
    // `spokenName` names the control where its label alone is ambiguous
    // (the audio "Codec:" beside the video one); else the label names it.
    QLabel* addRow(
        QFormLayout* rows, const QString& label, QWidget* control, const QString& spokenName = {});
    QWidget* sliderRow(QSlider* slider, QLabel* valueText, int valueWidth);
    template <typename T, typename Setter>
    QComboBox* makePicker(const QString& objectName, const Options<T>* options, Setter setter);
    void showFields();

    PresetManagerModel& model_;

    Options<OutputFormat> formatOptions_;
    Options<VideoCodec> videoCodecOptions_;
    Options<std::optional<VideoResolution>> resolutionOptions_;
    Options<VideoFrameRate> frameRateOptions_;
    Options<InterlacingHandlingMode> interlacingOptions_;
    Options<AudioCodec> audioCodecOptions_;
    Options<SampleRate> sampleRateOptions_;
    Options<std::optional<BitDepth>> bitDepthOptions_;
    Options<std::optional<AudioBitrate>> bitrateOptions_; // follow the codec
    Options<PresetManagerModel::LevelMode> levelModeOptions_;
    Options<AudioLevelPreset> lufsPresetOptions_; // "Custom" follows the target

    QGroupBox* videoSection_;
    QFormLayout* videoRows_;
    QFormLayout* audioRows_;
    QFormLayout* levelRows_;
    QList<QGroupBox*> sections_;

    QLineEdit* name_;
    QComboBox* format_;
    QComboBox* videoCodec_;
    QComboBox* resolution_;
    QComboBox* frameRate_;
    QSlider* crf_;
    QLabel* crfValue_;
    QLabel* crfCaption_;
    QComboBox* interlacing_;
    QComboBox* audioCodec_;
    QComboBox* sampleRate_;
    QComboBox* bitDepth_;
    QComboBox* bitrate_;
    QComboBox* levelMode_;
    QSlider* dbfsTarget_;
    QLabel* dbfsValue_;
    QWidget* dbfsRow_;
    QComboBox* lufsPreset_;
    QSlider* lufsTarget_;
    QLabel* lufsValue_;
    QWidget* lufsRow_;
    QCheckBox* keepOriginalDate_;
    QCheckBox* writeDateToFilename_;
};

} // namespace Quorvane
