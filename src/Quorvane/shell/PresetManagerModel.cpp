/*
 * Holds the preset manager's selection and a set of editing fields, and turns sidebar and editor
 * actions into calls on the shared PresetStore. Selection changes go through setSelectedPresetID,
 * viewAppeared or selectFirstPreset, and each of these ends in loadSelectedPreset. That call
 * copies the stored record into the editing fields and emits editingFieldsChanged once. Setters
 * change one field each through assign, and savePreset rebuilds a record from all fields under the
 * selected identifier. Add, duplicate, delete and reset change the store first and then move the
 * selection.
 */
#include "Quorvane/shell/PresetManagerModel.h"

#include <QLoggingCategory>
#include <QPointer>

namespace Quorvane
{

namespace
{

// Category for the model's warnings; the factory reset logs through it when no confirmation hook
// was given.
Q_LOGGING_CATEGORY(presetManagerLog, "quorvane.PresetManager")

const ConfirmationRequest factoryResetQuestion {
    // The question shown before a factory reset; requestFactoryReset hands it to the confirmation
    // hook.
    QStringLiteral("Reset all presets?"),
    QStringLiteral("Presets you made or changed will be lost."),
    QStringLiteral("Cancel"),
    QStringLiteral("Reset"),
};

} // namespace

// The store is held by reference, so it must outlive the model; the hook is moved in and may be
// empty, which requestFactoryReset checks.
PresetManagerModel::PresetManagerModel(
    PresetStore& store, ConfirmationHook confirm, QObject* parent)
    : QObject(parent)
    , store_(store)
    , confirm_(std::move(confirm))
{
    // Only the signal is forwarded; the selection is not touched, so a deleted identifier stays
    // selected until an action moves it.
    connect(&store_, &PresetStore::allPresetsChanged, this, &PresetManagerModel::presetsChanged);
}

void PresetManagerModel::setSelectedPresetID(std::optional<QUuid> id)
{
    // Reselecting the same identifier neither emits nor reloads, so unsaved edits survive.
    if (id == selectedPresetID_)
        return;
    selectedPresetID_ = id;
    // The signal goes out before the reload, so a listener of selectedPresetIDChanged still sees
    // the old editing fields.
    emit selectedPresetIDChanged();
    loadSelectedPreset();
}

std::optional<AnyPreset> PresetManagerModel::selectedPreset() const
{
    if (!selectedPresetID_)
        return std::nullopt;
    // Linear search by identifier; the match is returned by value, as a copy of the store's entry.
    for (const AnyPreset& preset : store_.allPresets()) {
        if (preset.id() == *selectedPresetID_)
            return preset;
    }
    // A selected identifier the store no longer holds gives nullopt, just as no selection does.
    return std::nullopt;
}

void PresetManagerModel::viewAppeared()
{
    // Only an empty selection is filled in; an existing one is kept, even a stale identifier.
    if (!selectedPresetID_ && !store_.allPresets().isEmpty()) {
        selectedPresetID_ = store_.allPresets().first().id();
        emit selectedPresetIDChanged();
    }
    // Loads even when the selection did not change, so showing the view again drops unsaved edits.
    loadSelectedPreset();
}

void PresetManagerModel::selectFirstPreset()
{
    const auto& presets = store_.allPresets();
    std::optional<QUuid> first;
    if (!presets.isEmpty())
        first = presets.first().id();
    // With an empty store `first` stays nullopt and the selection is cleared; loadSelectedPreset
    // then returns early and the fields keep their values.
    if (first != selectedPresetID_) {
        selectedPresetID_ = first;
        emit selectedPresetIDChanged();
    }
    loadSelectedPreset();
}

void PresetManagerModel::loadSelectedPreset()
{
    const std::optional<AnyPreset> preset = selectedPreset();
    // With nothing selected, or the preset gone, no field changes and no signal is emitted.
    if (!preset)
        return;

    // Both kinds share the audio, level and date fields.
    const auto loadShared = [this](const auto& record) {
        editingPresetName_ = record.name;
        editingOutputFormat_ = record.outputFormat;
        editingAudioCodec_ = record.audioCodec;
        editingAudioBitrate_ = record.audioBitrate;
        editingAudioSampleRate_ = record.audioSampleRate;
        editingAudioBitDepth_ = record.audioBitDepth;
        editingKeepOriginalDate_ = record.keepOriginalDate;
        editingWriteDateToFilename_ = record.writeDateToFilename;
        // The LUFS preset is loaded whatever the level kind, so it is carried through the none and
        // dBFS modes.
        editingLUFSPreset_ = record.selectedLUFSPreset;
        // The target the record does not carry keeps its previous value.
        const AudioLevelTarget level = record.audioLevelProcessing;
        // For example, a record holding dbFS(-1) sets the mode to dbfs and the dBFS target to -1,
        // while the LUFS target keeps what it held.
        switch (level.kind()) {
        case AudioLevelTarget::Kind::none:
            editingLevelMode_ = LevelMode::none;
            break;
        case AudioLevelTarget::Kind::dbFS:
            editingLevelMode_ = LevelMode::dbfs;
            editingDBFSTarget_ = level.value();
            break;
        case AudioLevelTarget::Kind::integratedLUFS:
            editingLevelMode_ = LevelMode::lufs;
            editingLUFSTarget_ = level.value();
            break;
        }
    };

    // A video record loads every field; the CRF is taken as stored, with no range check here.
    if (const VideoPreset* video = preset->videoPreset()) {
        loadShared(*video);
        editingVideoCodec_ = video->videoCodec;
        editingResolution_ = video->resolution;
        editingFrameRate_ = video->frameRate;
        editingCRF_ = video->crf;
        editingInterlacingHandlingMode_ = video->interlacingHandlingMode;
    } else if (const AudioPreset* audio = preset->audioPreset()) {
        loadShared(*audio);
        // An audio preset has no video fields; the interlacing field stays as it was.
        editingVideoCodec_ = VideoCodec::h264;
        editingResolution_ = VideoResolution::p1080;
        editingFrameRate_ = VideoFrameRate::source;
        editingCRF_ = 23;
    }
    // One signal after all fields are set, so the form redraws once per load rather than once per
    // field.
    emit editingFieldsChanged();
}

AudioLevelTarget PresetManagerModel::makeLevelTarget() const
{
    // Only the chosen mode's value is used: mode lufs with LUFS -16 and dBFS -1 gives
    // integratedLUFS(-16).
    switch (editingLevelMode_) {
    case LevelMode::dbfs:
        return AudioLevelTarget::dbFS(editingDBFSTarget_);
    case LevelMode::lufs:
        return AudioLevelTarget::integratedLUFS(editingLUFSTarget_);
    case LevelMode::none:
        break;
    }
    // The none case, and any value outside the enum, give no processing.
    return AudioLevelTarget::none();
}

void PresetManagerModel::addNewPreset()
{
    std::optional<AnyPreset> newPreset;
    // With a selection, the new preset copies the stored record, not the unsaved editing fields.
    if (const std::optional<AnyPreset> selected = selectedPreset()) {
        newPreset = duplicatePreset(*selected);
    } else {
        VideoPreset fresh;
        fresh.id = QUuid::createUuid();
        // For example, with 3 stored presets the name is "New Preset 4".
        fresh.name
            = QStringLiteral("New Preset ") + QString::number(store_.allPresets().size() + 1);
        fresh.outputFormat = OutputFormat::video(VideoFormat::mp4);
        fresh.videoCodec = VideoCodec::h264;
        fresh.resolution = VideoResolution::p1080;
        fresh.frameRate = VideoFrameRate::source;
        fresh.crf = 23;
        fresh.audioCodec = AudioCodec::aac;
        fresh.audioBitrate = AudioBitrate::kbps256;
        fresh.audioSampleRate = SampleRate::rate44100;
        // No bit depth on the fresh preset, although the editing field's own default is depth16.
        fresh.audioBitDepth = std::nullopt;
        fresh.interlacingHandlingMode = InterlacingHandlingMode::makeProgressive;
        fresh.audioLevelProcessing = AudioLevelTarget::none();
        fresh.selectedLUFSPreset = AudioLevelPreset::ebur128();
        fresh.keepOriginalDate = true;
        fresh.writeDateToFilename = false;
        newPreset = AnyPreset::video(fresh);
    }
    // The store gets the preset before the selection moves, so selectedPreset() can find it when
    // the fields load.
    store_.addPreset(*newPreset);
    setSelectedPresetID(newPreset->id());
    loadSelectedPreset();
}

void PresetManagerModel::deleteSelectedPreset()
{
    // Without a selection nothing is deleted and the selection stays empty.
    if (!selectedPresetID_)
        return;
    store_.deletePreset(*selectedPresetID_);
    // The first remaining preset is selected and loaded; if none remain, the selection is cleared.
    selectFirstPreset();
}

void PresetManagerModel::requestFactoryReset()
{
    if (!confirm_) {
        // Without a way to ask, the user's presets are not thrown away.
        qCWarning(presetManagerLog) << "Factory reset skipped: no confirmation available";
        return;
    }
    // The hook may answer after this returns; the guarded pointer becomes null if the model is
    // destroyed in between.
    QPointer<PresetManagerModel> self(this);
    confirm_(factoryResetQuestion, [self](bool confirmed) {
        // A refusal, or a destroyed model, leaves the presets untouched.
        if (self && confirmed)
            self->factoryResetPresets();
    });
}

void PresetManagerModel::factoryResetPresets()
{
    // The store replaces its list first, then the first of the new set is selected and loaded.
    store_.loadFactoryPresets();
    selectFirstPreset();
}

void PresetManagerModel::savePreset()
{
    // Without a selection nothing is written, and the editing fields keep their values.
    if (!selectedPresetID_)
        return;
    // Only the current mode's target goes into the record; the other mode's value is not stored.
    const AudioLevelTarget level = makeLevelTarget();
    // The edited format decides the kind of record, whatever was stored before.
    if (editingOutputFormat_.isAudio()) {
        // Fields are passed by position, so their order must match AudioPreset's members; the
        // video codec, resolution, frame rate, CRF and interlacing fields are left out.
        store_.updatePreset(AnyPreset::audio(AudioPreset { *selectedPresetID_, editingPresetName_,
            editingOutputFormat_, editingAudioCodec_, editingAudioBitrate_, editingAudioSampleRate_,
            editingAudioBitDepth_, level, editingLUFSPreset_, editingKeepOriginalDate_,
            editingWriteDateToFilename_ }));
    } else {
        // Also positional, matching VideoPreset's member order; here every editing field is
        // written.
        store_.updatePreset(AnyPreset::video(VideoPreset { *selectedPresetID_, editingPresetName_,
            editingOutputFormat_, editingVideoCodec_, editingResolution_, editingFrameRate_,
            editingCRF_, editingAudioCodec_, editingAudioBitrate_, editingAudioSampleRate_,
            editingAudioBitDepth_, editingInterlacingHandlingMode_, level, editingLUFSPreset_,
            editingKeepOriginalDate_, editingWriteDateToFilename_ }));
    }
}

void PresetManagerModel::duplicateSelectedPreset(const AnyPreset& preset)
{
    // Copies the passed preset, which need not be the selected one, then selects the copy, so
    // unsaved edits of the current preset are dropped.
    const AnyPreset copy = duplicatePreset(preset);
    store_.addPreset(copy);
    setSelectedPresetID(copy.id());
    loadSelectedPreset();
}

AnyPreset PresetManagerModel::duplicatePreset(const AnyPreset& preset) const
{
    const QString name = preset.name();
    const QString base = name.contains(QStringLiteral("Copy"), Qt::CaseSensitive)
        ? name
        : name + QStringLiteral(" Copy");
    const QString newName = uniquePresetName(base);
    // The copy keeps the original's kind; only the identifier and name differ.
    if (const VideoPreset* video = preset.videoPreset()) {
        VideoPreset copy = *video;
        copy.id = QUuid::createUuid();
        copy.name = newName;
        return AnyPreset::video(copy);
    }
    AudioPreset copy = *preset.audioPreset();
    copy.id = QUuid::createUuid();
    copy.name = newName;
    return AnyPreset::audio(copy);
}

QString PresetManagerModel::uniquePresetName(const QString& base) const
{
    // Rescans the store for each candidate; names match exactly, case included.
    const auto taken = [this](const QString& candidate) {
        const auto& presets = store_.allPresets();
        return std::any_of(presets.begin(), presets.end(),
            [&](const AnyPreset& preset) { return preset.name() == candidate; });
    };
    QString candidate = base;
    // Numbering starts at 2: base "X Copy", with "X Copy" and "X Copy 2" stored, gives "X Copy 3".
    for (int number = 2; taken(candidate); ++number)
        candidate = base + QLatin1Char(' ') + QString::number(number);
    return candidate;
}

template <typename T> void PresetManagerModel::assign(T& field, const T& value)
{
    // An equal value returns without emitting, so a control that echoes the field back after a
    // redraw starts no further redraw; the float targets compare exactly.
    if (field == value)
        return;
    field = value;
    emit editingFieldsChanged();
}

void PresetManagerModel::setEditingPresetName(const QString& value)
{
    // Every setter goes through assign, so it emits only when its own field changes; nothing
    // reaches the store until savePreset.
    assign(editingPresetName_, value);
}
void PresetManagerModel::setEditingVideoCodec(VideoCodec value)
{
    assign(editingVideoCodec_, value);
}
void PresetManagerModel::setEditingResolution(std::optional<VideoResolution> value)
{
    assign(editingResolution_, value);
}
void PresetManagerModel::setEditingFrameRate(VideoFrameRate value)
{
    assign(editingFrameRate_, value);
}
void PresetManagerModel::setEditingCRF(int value)
{
    assign(editingCRF_, value);
}
void PresetManagerModel::setEditingAudioCodec(AudioCodec value)
{
    assign(editingAudioCodec_, value);
}
void PresetManagerModel::setEditingAudioBitrate(std::optional<AudioBitrate> value)
{
    assign(editingAudioBitrate_, value);
}
void PresetManagerModel::setEditingAudioSampleRate(SampleRate value)
{
    assign(editingAudioSampleRate_, value);
}
void PresetManagerModel::setEditingAudioBitDepth(std::optional<BitDepth> value)
{
    assign(editingAudioBitDepth_, value);
}
void PresetManagerModel::setEditingOutputFormat(OutputFormat value)
{
    // Changing the format touches no other field; savePreset reads it to decide whether the video
    // fields are written.
    assign(editingOutputFormat_, value);
}
void PresetManagerModel::setEditingInterlacingHandlingMode(InterlacingHandlingMode value)
{
    assign(editingInterlacingHandlingMode_, value);
}
void PresetManagerModel::setEditingLevelMode(LevelMode value)
{
    // Switching the mode keeps both targets, so switching back restores the earlier value.
    assign(editingLevelMode_, value);
}
void PresetManagerModel::setEditingDBFSTarget(float value)
{
    assign(editingDBFSTarget_, value);
}
void PresetManagerModel::setEditingLUFSTarget(float value)
{
    assign(editingLUFSTarget_, value);
}
void PresetManagerModel::setEditingLUFSPreset(AudioLevelPreset value)
{
    assign(editingLUFSPreset_, value);
}
void PresetManagerModel::setEditingKeepOriginalDate(bool value)
{
    assign(editingKeepOriginalDate_, value);
}
void PresetManagerModel::setEditingWriteDateToFilename(bool value)
{
    assign(editingWriteDateToFilename_, value);
}

} // namespace Quorvane
