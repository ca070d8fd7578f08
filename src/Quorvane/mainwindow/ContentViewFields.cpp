/*
 * Setters for the window's fields, each handing its field, the new value and its Field tag to
 * assign. Other parts of ContentView key off those tags: the handler set up in initMetadataHandOff
 * switches on them to forget files that left the list and to auto-apply metadata edits.
 */
#include "Quorvane/mainwindow/ContentView.h"

// The field setters: each stores its value and reports a change.

namespace Quorvane
{

// Callers always pass the whole new list. A drop of many files arrives here once, and the handler
// in initMetadataHandOff compares the list with filesWithMetadataState_ to find the files that
// left.
void ContentView::setSelectedFiles(const QStringList& value)
{
    assign(selectedFiles_, value, Field::selectedFiles);
}

void ContentView::setSelectedOutputFormat(const OutputFormat& value)
{
    assign(selectedOutputFormat_, value, Field::selectedOutputFormat);
}

void ContentView::setSelectedVideoCodec(VideoCodec value)
{
    assign(selectedVideoCodec_, value, Field::selectedVideoCodec);
}

// An empty optional keeps the source resolution, which is logged as "source".
void ContentView::setSelectedResolution(const std::optional<VideoResolution>& value)
{
    assign(selectedResolution_, value, Field::selectedResolution);
}

void ContentView::setSelectedFrameRate(VideoFrameRate value)
{
    assign(selectedFrameRate_, value, Field::selectedFrameRate);
}

void ContentView::setQualityMode(const QualityMode& value)
{
    assign(qualityMode_, value, Field::qualityMode);
}

void ContentView::setSelectedExportQuality(ExportQualityPreset value)
{
    assign(selectedExportQuality_, value, Field::selectedExportQuality);
}

void ContentView::setCustomCRF(double value)
{
    assign(customCRF_, value, Field::customCRF);
}

void ContentView::setUseCustomCRF(bool value)
{
    assign(useCustomCRF_, value, Field::useCustomCRF);
}

// With a video output format, reencode is the only mode that places the level panel on the video
// card.
void ContentView::setAudioHandlingMode(AudioHandlingMode value)
{
    assign(audioHandlingMode_, value, Field::audioHandlingMode);
}

void ContentView::setSelectedAudioCodec(AudioCodec value)
{
    assign(selectedAudioCodec_, value, Field::selectedAudioCodec);
}

void ContentView::setSelectedSampleRate(SampleRate value)
{
    assign(selectedSampleRate_, value, Field::selectedSampleRate);
}

void ContentView::setSelectedBitDepth(BitDepth value)
{
    assign(selectedBitDepth_, value, Field::selectedBitDepth);
}

void ContentView::setSelectedAudioBitrate(AudioBitrate value)
{
    assign(selectedAudioBitrate_, value, Field::selectedAudioBitrate);
}

void ContentView::setSelectedAnyPreset(const std::optional<AnyPreset>& value)
{
    assign(selectedAnyPreset_, value, Field::selectedAnyPreset);
}

void ContentView::setLevelMode(LevelMode value)
{
    assign(levelMode_, value, Field::levelMode);
}

// This is the target that convertFiles receives. onLevelModeChange, onDBFSTargetChange and the
// LUFS handlers rebuild it from the mode and the targets.
void ContentView::setSelectedLevelProcessing(const AudioLevelTarget& value)
{
    assign(selectedLevelProcessing_, value, Field::selectedLevelProcessing);
}

void ContentView::setDbfsTarget(float value)
{
    assign(dbfsTarget_, value, Field::dbfsTarget);
}

// onLUFSPresetChange sets this together with the level target, so the slider follows a chosen
// preset.
void ContentView::setLufsTarget(float value)
{
    assign(lufsTarget_, value, Field::lufsTarget);
}

void ContentView::setSelectedLUFSPreset(const AudioLevelPreset& value)
{
    assign(selectedLUFSPreset_, value, Field::selectedLUFSPreset);
}

// With makeProgressive, buildDeinterlacingMap maps every selected file to the yadif settings; any
// other mode leaves the map empty.
void ContentView::setSelectedInterlacingHandlingMode(InterlacingHandlingMode value)
{
    assign(selectedInterlacingHandlingMode_, value, Field::selectedInterlacingHandlingMode);
}

void ContentView::setSelectedQualityType(QualityModeType value)
{
    assign(selectedQualityType_, value, Field::selectedQualityType);
}

void ContentView::setTargetBitrate(qint64 value)
{
    assign(targetBitrate_, value, Field::targetBitrate);
}

void ContentView::setMinBitrate(qint64 value)
{
    assign(minBitrate_, value, Field::minBitrate);
}

void ContentView::setMaxBitrate(qint64 value)
{
    assign(maxBitrate_, value, Field::maxBitrate);
}

void ContentView::setIncludeSettingsInFilename(bool value)
{
    assign(includeSettingsInFilename_, value, Field::includeSettingsInFilename);
}

// When false, startConversion starts the batch at once, without looking on the file thread for
// outputs that replace inputs.
void ContentView::setOverwriteExisting(bool value)
{
    assign(overwriteExisting_, value, Field::overwriteExisting);
}

void ContentView::setOutputDirectory(const QString& value)
{
    assign(outputDirectory_, value, Field::outputDirectory);
}

void ContentView::setShowOverwriteWarning(bool value)
{
    assign(showOverwriteWarning_, value, Field::showOverwriteWarning);
}

// askOrConvert stores the request here before it raises the warning, so the request is ready when
// the user confirms.
void ContentView::setPendingConversionSettings(const std::optional<PendingConversion>& value)
{
    assign(pendingConversionSettings_, value, Field::pendingConversionSettings);
}

// While true, every metadata field change is auto-applied to all listed files. Convert also stores
// the editor's values before the batch starts, and filenameDates takes its dates from the editor.
void ContentView::setIsMetadataEditorExpanded(bool value)
{
    assign(isMetadataEditorExpanded_, value, Field::isMetadataEditorExpanded);
}

// In buildMetadataDictionary this takes precedence over the custom date. The original date falls
// back to the current time when none valid was read.
void ContentView::setMetadataKeepOriginalDate(bool value)
{
    assign(metadataKeepOriginalDate_, value, Field::metadataKeepOriginalDate);
}

void ContentView::setMetadataUseCustomDate(bool value)
{
    assign(metadataUseCustomDate_, value, Field::metadataUseCustomDate);
}

void ContentView::setMetadataWriteDateToFilename(bool value)
{
    assign(metadataWriteDateToFilename_, value, Field::metadataWriteDateToFilename);
}

// Used only when keep-original is off and use-custom is on.
void ContentView::setMetadataCustomCreationDate(const QDateTime& value)
{
    assign(metadataCustomCreationDate_, value, Field::metadataCustomCreationDate);
}

void ContentView::setMetadataTitle(const QString& value)
{
    assign(metadataTitle_, value, Field::metadataTitle);
}

void ContentView::setMetadataArtist(const QString& value)
{
    assign(metadataArtist_, value, Field::metadataArtist);
}

void ContentView::setMetadataAlbum(const QString& value)
{
    assign(metadataAlbum_, value, Field::metadataAlbum);
}

void ContentView::setMetadataGenre(const QString& value)
{
    assign(metadataGenre_, value, Field::metadataGenre);
}

// Kept as text. buildMetadataDictionary passes a year only for an optional sign followed by digits
// within 64 bits, so "2020" goes along and "20a0" is dropped.
void ContentView::setMetadataYear(const QString& value)
{
    assign(metadataYear_, value, Field::metadataYear);
}

void ContentView::setMetadataComposer(const QString& value)
{
    assign(metadataComposer_, value, Field::metadataComposer);
}

void ContentView::setMetadataAlbumArtist(const QString& value)
{
    assign(metadataAlbumArtist_, value, Field::metadataAlbumArtist);
}

void ContentView::setMetadataComments(const QString& value)
{
    assign(metadataComments_, value, Field::metadataComments);
}

// Its "creationDate" entry is what originalCreationDate and buildMetadataDictionary read as the
// original date. readFileMetadata sets this only for the newest reading.
void ContentView::setCurrentFileMetadata(const QVariantMap& value)
{
    assign(currentFileMetadata_, value, Field::currentFileMetadata);
}

void ContentView::setDetectedFileFormat(const QString& value)
{
    assign(detectedFileFormat_, value, Field::detectedFileFormat);
}

// When true, outputFolderFor returns each input's own folder and outputDirectory_ is ignored.
void ContentView::setUseSourceDirectory(bool value)
{
    assign(useSourceDirectory_, value, Field::useSourceDirectory);
}

void ContentView::setSecurityScopedOutputURL(const std::optional<QString>& value)
{
    assign(securityScopedOutputURL_, value, Field::securityScopedOutputURL);
}

void ContentView::setShowingDirectoryPicker(bool value)
{
    assign(showingDirectoryPicker_, value, Field::showingDirectoryPicker);
}

void ContentView::setCreateSubfolders(bool value)
{
    assign(createSubfolders_, value, Field::createSubfolders);
}

void ContentView::setIsDragOver(bool value)
{
    assign(isDragOver_, value, Field::isDragOver);
}

void ContentView::setShowingAlert(bool value)
{
    assign(showingAlert_, value, Field::showingAlert);
}

// showConversionResult sets the critical style before it sets this message.
void ContentView::setAlertMessage(const QString& value)
{
    assign(alertMessage_, value, Field::alertMessage);
}

} // namespace Quorvane
