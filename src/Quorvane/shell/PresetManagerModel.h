#pragma once

#include "Quorvane/core/PresetStore.h"
#include "Quorvane/shell/ConfirmationHook.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace Quorvane
{

// The preset manager's state and actions: which preset is selected, the
// editing fields the editor form binds to, and the add / remove / reset /
// save / duplicate / delete actions over the process-wide preset store.
// Everything stays in memory; every change to the store is seen at once by
// whoever else follows it (the main window's presets card).
//
// A change of the selection always reloads the editing fields from the stored
// preset, so unsaved edits are dropped. The editing fields are never cleared:
// when the selected preset disappears they keep their values.
class PresetManagerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUuid selectedPresetID READ selectedPresetIDValue NOTIFY selectedPresetIDChanged)
    Q_PROPERTY(QString editingPresetName READ editingPresetName WRITE setEditingPresetName NOTIFY
            editingFieldsChanged)
    Q_PROPERTY(int editingCRF READ editingCRF WRITE setEditingCRF NOTIFY editingFieldsChanged)
    Q_PROPERTY(bool canRemovePreset READ canRemovePreset NOTIFY selectedPresetIDChanged)

public:
    // Which level processing the editor edits; the stored preset holds an
    // AudioLevelTarget instead.
    enum class LevelMode { none, dbfs, lufs };

    // `confirm` asks the user before the factory reset; the reset happens only
    // when it reports agreement.
    PresetManagerModel(PresetStore& store, ConfirmationHook confirm, QObject* parent = nullptr);

    PresetStore& presetStore() const { return store_; }

    std::optional<QUuid> selectedPresetID() const { return selectedPresetID_; }
    // The null UUID while nothing is selected.
    QUuid selectedPresetIDValue() const { return selectedPresetID_.value_or(QUuid()); }
    // Selecting a different identifier reloads the editing fields.
    void setSelectedPresetID(std::optional<QUuid> id);
    // The stored preset with the selected identifier, if the store still holds it.
    std::optional<AnyPreset> selectedPreset() const;
    bool canRemovePreset() const { return selectedPresetID_.has_value(); }

    // Called each time the window's content is shown: selects the first
    // preset when nothing is selected, then loads the selection.
    void viewAppeared();

    // Copies the selected stored preset into the editing fields.
    void loadSelectedPreset();
    AudioLevelTarget makeLevelTarget() const;

    // Sidebar "plus": a copy of the selected preset, or a fresh video preset.
    void addNewPreset();
    // Sidebar "minus" and the editor's "Delete": removes the selected preset
    // and selects the first remaining one.
    void deleteSelectedPreset();
    // Sidebar "arrow.clockwise": asks first, then factoryResetPresets().
    void requestFactoryReset();
    // Replaces every preset with the built-in set (new identifiers) and
    // selects the first.
    void factoryResetPresets();
    // The editor's "Save": writes the editing fields over the selected preset.
    void savePreset();
    // The editor's "Duplicate": adds a copy of `preset` and selects it.
    void duplicateSelectedPreset(const AnyPreset& preset);

    // A copy with a new identifier and a name not yet in the store.
    AnyPreset duplicatePreset(const AnyPreset& preset) const;
    // `base`, or `base 2`, `base 3`, ... whichever no stored preset is named.
    QString uniquePresetName(const QString& base) const;

    // The editing fields.
    QString editingPresetName() const { return editingPresetName_; }
    VideoCodec editingVideoCodec() const { return editingVideoCodec_; }
    std::optional<VideoResolution> editingResolution() const { return editingResolution_; }
    VideoFrameRate editingFrameRate() const { return editingFrameRate_; }
    int editingCRF() const { return editingCRF_; }
    AudioCodec editingAudioCodec() const { return editingAudioCodec_; }
    std::optional<AudioBitrate> editingAudioBitrate() const { return editingAudioBitrate_; }
    SampleRate editingAudioSampleRate() const { return editingAudioSampleRate_; }
    std::optional<BitDepth> editingAudioBitDepth() const { return editingAudioBitDepth_; }
    OutputFormat editingOutputFormat() const { return editingOutputFormat_; }
    InterlacingHandlingMode editingInterlacingHandlingMode() const
    {
        return editingInterlacingHandlingMode_;
    }
    LevelMode editingLevelMode() const { return editingLevelMode_; }
    float editingDBFSTarget() const { return editingDBFSTarget_; }
    float editingLUFSTarget() const { return editingLUFSTarget_; }
    AudioLevelPreset editingLUFSPreset() const { return editingLUFSPreset_; }
    bool editingKeepOriginalDate() const { return editingKeepOriginalDate_; }
    bool editingWriteDateToFilename() const { return editingWriteDateToFilename_; }

    // Each setter changes its own field only.
    void setEditingPresetName(const QString& value);
    void setEditingVideoCodec(VideoCodec value);
    void setEditingResolution(std::optional<VideoResolution> value);
    void setEditingFrameRate(VideoFrameRate value);
    void setEditingCRF(int value);
    void setEditingAudioCodec(AudioCodec value);
    void setEditingAudioBitrate(std::optional<AudioBitrate> value);
    void setEditingAudioSampleRate(SampleRate value);
    void setEditingAudioBitDepth(std::optional<BitDepth> value);
    void setEditingOutputFormat(OutputFormat value);
    void setEditingInterlacingHandlingMode(InterlacingHandlingMode value);
    void setEditingLevelMode(LevelMode value);
    void setEditingDBFSTarget(float value);
    void setEditingLUFSTarget(float value);
    void setEditingLUFSPreset(AudioLevelPreset value);
    void setEditingKeepOriginalDate(bool value);
    void setEditingWriteDateToFilename(bool value);

signals:
    void selectedPresetIDChanged();
    // Any editing field changed (several at once after a load).
    void editingFieldsChanged();
    // The store's list changed; the selection is kept by identifier.
    void presetsChanged();

private:
    template <typename T> void assign(T& field, const T& value);
    void selectFirstPreset();

    PresetStore& store_;
    ConfirmationHook confirm_;
    std::optional<QUuid> selectedPresetID_;

    QString editingPresetName_;
    VideoCodec editingVideoCodec_ = VideoCodec::h264;
    std::optional<VideoResolution> editingResolution_ = VideoResolution::p1080;
    VideoFrameRate editingFrameRate_ = VideoFrameRate::source;
    int editingCRF_ = 23;
    AudioCodec editingAudioCodec_ = AudioCodec::aac;
    std::optional<AudioBitrate> editingAudioBitrate_ = AudioBitrate::kbps256;
    SampleRate editingAudioSampleRate_ = SampleRate::rate44100;
    std::optional<BitDepth> editingAudioBitDepth_ = BitDepth::depth16;
    OutputFormat editingOutputFormat_ = OutputFormat::video(VideoFormat::mp4);
    InterlacingHandlingMode editingInterlacingHandlingMode_
        = InterlacingHandlingMode::makeProgressive;
    LevelMode editingLevelMode_ = LevelMode::none;
    float editingDBFSTarget_ = -0.2f;
    float editingLUFSTarget_ = -23.0f;
    AudioLevelPreset editingLUFSPreset_ = AudioLevelPreset::ebur128();
    bool editingKeepOriginalDate_ = true;
    bool editingWriteDateToFilename_ = false;
};

} // namespace Quorvane
