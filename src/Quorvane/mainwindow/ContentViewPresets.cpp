/*
 * Applies a chosen video or audio preset to the view's settings and keeps the sound codec within
 * what the output container holds. choosePreset stores a new selection and onPresetSelectionChange
 * hands a copy to applyVideoPreset or applyAudioPreset. Each opens a ChangeBatch, so the change
 * handlers see every setter between beginBatch and endBatch, sets the level fields through
 * applyLevelRule, and ends with adjustAudioCodec on the format it has just set.
 * onOutputFormatChange runs the same codec rule when the format changes on its own.
 * installChangeHandlers has to run before any ChangeBatch is built, since the batch calls through
 * changeHandlers_.
 */
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/SettingsChangeHandlers.h"

#include "platform/foundation/Console.h"

// Presets and the rule that keeps the sound codec within what the container
// accepts.

namespace Quorvane
{

using platform::foundation::Console;

namespace
{

// Used only for the console lines; an absent resolution prints "nil".
QString resolutionText(const std::optional<VideoResolution>& resolution)
{
    return resolution ? rawValue(*resolution) : QStringLiteral("nil");
}

// The codecs a container keeps, in the order they are tested; empty for the
// PCM-only containers.
QList<AudioCodec> keptAudioCodecs(const OutputFormat& format)
{
    using enum AudioCodec;
    // Every video container keeps the AAC family and ALAC, and MOV alone also keeps PCM; among
    // audio formats only m4a gets a list.
    if (const auto video = format.videoFormat()) {
        if (*video == VideoFormat::mov)
            return { aac, heAac, heAacV2, alac, pcm };
        return { aac, heAac, heAacV2, alac };
    }
    if (format.audioFormat() == AudioFormat::m4a)
        return { aac, heAac, heAacV2, alac };
    return {};
}

// The switch returns for dbFS and LUFS; none, and any value outside the enum, falls through to
// LevelMode::none.
ContentView::LevelMode levelModeFor(const AudioLevelTarget& target)
{
    switch (target.kind()) {
    case AudioLevelTarget::Kind::dbFS:
        return ContentView::LevelMode::dbfs;
    case AudioLevelTarget::Kind::integratedLUFS:
        return ContentView::LevelMode::lufs;
    case AudioLevelTarget::Kind::none:
        break;
    }
    return ContentView::LevelMode::none;
}

} // namespace

// Constructing a batch begins one on the handlers and destroying it ends it, so every setter
// inside the holder's scope falls between the two calls.
ContentView::ChangeBatch::ChangeBatch(ContentView& view)
    : view_(view)
{
    view_.changeHandlers_->beginBatch();
}

ContentView::ChangeBatch::~ChangeBatch()
{
    view_.changeHandlers_->endBatch();
}

// The view keeps the handlers in changeHandlers_, which ChangeBatch dereferences.
void ContentView::installChangeHandlers()
{
    changeHandlers_ = new SettingsChangeHandlers(*this);
}

// Keeps the store's order; audioPresets below filters the same list for audio.
QList<AnyPreset> ContentView::videoPresets() const
{
    QList<AnyPreset> presets;
    for (const AnyPreset& preset : presetStore_.allPresets()) {
        if (preset.isVideo())
            presets.append(preset);
    }
    return presets;
}

QList<AnyPreset> ContentView::audioPresets() const
{
    QList<AnyPreset> presets;
    for (const AnyPreset& preset : presetStore_.allPresets()) {
        if (preset.isAudio())
            presets.append(preset);
    }
    return presets;
}

// Choosing the preset already selected (or none twice) does nothing, so settings edited since it
// was applied are not overwritten.
void ContentView::choosePreset(const std::optional<AnyPreset>& preset)
{
    if (preset == selectedAnyPreset_)
        return;
    setSelectedAnyPreset(preset);
    // Runs after the selection is stored, so it reads the new one; choosing none stores it and
    // applies nothing.
    onPresetSelectionChange();
}

void ContentView::onPresetSelectionChange()
{
    if (!selectedAnyPreset_)
        return;
    // A copy: applying must not depend on the selection staying put.
    const AnyPreset preset = *selectedAnyPreset_;
    // Tried as video first, then as audio; a preset that is neither changes no setting.
    if (const VideoPreset* video = preset.videoPreset())
        applyVideoPreset(*video);
    else if (const AudioPreset* audio = preset.audioPreset())
        applyAudioPreset(*audio);
}

// The level fields of a preset: the mode, the target of that mode, and the
// target handed to the converter. No level keeps both targets as they were.
static void applyLevelRule(ContentView& view, const AudioLevelTarget& target)
{
    // E.g. a dbFS target of -3 sets the mode to dbfs and the dbFS target to -3, leaving the LUFS
    // target as it was.
    const ContentView::LevelMode mode = levelModeFor(target);
    view.setLevelMode(mode);
    if (mode == ContentView::LevelMode::dbfs)
        view.setDbfsTarget(target.value());
    else if (mode == ContentView::LevelMode::lufs)
        view.setLufsTarget(target.value());
    view.setSelectedLevelProcessing(target);
}

void ContentView::applyVideoPreset(const VideoPreset& preset)
{
    // The batch lives to the end of the method, so adjustAudioCodec's change also falls inside it.
    const ChangeBatch batch(*this);
    Console::line(QStringLiteral("🎯 Applying video preset: ") + preset.name);
    Console::line(QStringLiteral("   Preset resolution: ") + resolutionText(preset.resolution));
    Console::line(
        QStringLiteral("   Before: selectedResolution = ") + resolutionText(selectedResolution_));
    setSelectedOutputFormat(preset.outputFormat);
    setSelectedVideoCodec(preset.videoCodec);
    setSelectedResolution(preset.resolution);
    Console::line(
        QStringLiteral("   After: selectedResolution = ") + resolutionText(selectedResolution_));

    setSelectedFrameRate(preset.frameRate);
    // The preset's CRF becomes the constant-quality mode and the custom CRF field, with the custom
    // switch turned off.
    setQualityMode(QualityMode::constant(preset.crf));
    setCustomCRF(static_cast<double>(preset.crf));
    setUseCustomCRF(false);
    setSelectedAudioCodec(preset.audioCodec);
    // A preset without a bitrate gets 256 kbps; one without a bit depth gets 16-bit.
    setSelectedAudioBitrate(preset.audioBitrate.value_or(AudioBitrate::kbps256));
    setSelectedSampleRate(preset.audioSampleRate);
    setSelectedBitDepth(preset.audioBitDepth.value_or(BitDepth::depth16));
    // Applying any preset switches audio to re-encode, whatever mode was set.
    setAudioHandlingMode(AudioHandlingMode::reencode);
    setSelectedInterlacingHandlingMode(preset.interlacingHandlingMode);

    applyLevelRule(*this, preset.audioLevelProcessing);
    setSelectedLUFSPreset(preset.selectedLUFSPreset);
    // Runs after the preset's codec is set, so a codec the container cannot hold is replaced: a
    // PCM preset in a video container other than MOV ends with AAC.
    adjustAudioCodec(selectedOutputFormat_);
}

void ContentView::applyAudioPreset(const AudioPreset& preset)
{
    const ChangeBatch batch(*this);
    setSelectedOutputFormat(preset.outputFormat);
    setSelectedAudioCodec(preset.audioCodec);
    setSelectedAudioBitrate(preset.audioBitrate.value_or(AudioBitrate::kbps256));
    setSelectedSampleRate(preset.audioSampleRate);
    setSelectedBitDepth(preset.audioBitDepth.value_or(BitDepth::depth16));
    setAudioHandlingMode(AudioHandlingMode::reencode);
    applyLevelRule(*this, preset.audioLevelProcessing);
    setSelectedLUFSPreset(preset.selectedLUFSPreset);
    adjustAudioCodec(selectedOutputFormat_);
}

// Audio containers other than m4a are forced to PCM before the list is consulted, since their list
// is empty. For the rest, a codec outside the kept list becomes AAC: PCM in m4a switches to AAC,
// PCM in MOV stays.
void ContentView::adjustAudioCodec(const OutputFormat& format)
{
    if (format.isAudio() && format.audioFormat() != AudioFormat::m4a) {
        // AIFF, WAV and CAF hold PCM only.
        setSelectedAudioCodec(AudioCodec::pcm);
        return;
    }
    if (!keptAudioCodecs(format).contains(selectedAudioCodec_))
        setSelectedAudioCodec(AudioCodec::aac);
}

// The same rule for a format chosen outside a preset.
void ContentView::onOutputFormatChange(const OutputFormat& format)
{
    adjustAudioCodec(format);
}

// Every audio format, m4a included, yields an empty list here; video formats get their kept codecs
// in test order.
QList<AudioCodec> ContentView::availableAudioCodecs() const
{
    if (selectedOutputFormat_.isAudio())
        return {};
    return keptAudioCodecs(selectedOutputFormat_);
}

} // namespace Quorvane
