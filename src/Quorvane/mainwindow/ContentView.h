#pragma once

#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "Quorvane/core/ConversionSettings.h"
#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/core/PresetStore.h"
#include "Quorvane/core/Presets.h"
#include "Quorvane/mainwindow/AlertPresenter.h"
#include "Quorvane/mainwindow/PlannedOutputs.h"

#include <QDateTime>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <optional>

namespace platform::foundation
{
class UserDefaults;
}

namespace Quorvane
{

class PendingMetadataWriter;
class SettingsChangeHandlers;

// A conversion held back until the user confirms that sources get replaced.
struct PendingConversion {
    ConversionSettings settings;
    FileOptions fileOptions;
    DeinterlacingMap deinterlacingSettings;

    bool operator==(const PendingConversion&) const = default;
};

// The main window's whole state and its operations, without widgets.
//
// Every field has a getter and a setter; a setter that changes its field emits
// fieldChanged with the field's name, so views redraw only what they show.
// Cards, the frame and the alerts read and write these fields by name; each
// concern's operations live in a file of their own (ContentView*.cpp).
class ContentView : public QObject
{
    Q_OBJECT

public:
    enum class LevelMode { none, dbfs, lufs };

    enum class Field {
        defaultOutputDirectoryPath,
        selectedFiles,
        selectedOutputFormat,
        selectedVideoCodec,
        selectedResolution,
        selectedFrameRate,
        qualityMode,
        selectedExportQuality,
        customCRF,
        useCustomCRF,
        audioHandlingMode,
        selectedAudioCodec,
        selectedSampleRate,
        selectedBitDepth,
        selectedAudioBitrate,
        selectedAnyPreset,
        levelMode,
        selectedLevelProcessing,
        dbfsTarget,
        lufsTarget,
        selectedLUFSPreset,
        selectedInterlacingHandlingMode,
        selectedQualityType,
        targetBitrate,
        minBitrate,
        maxBitrate,
        includeSettingsInFilename,
        overwriteExisting,
        outputDirectory,
        showOverwriteWarning,
        pendingConversionSettings,
        isMetadataEditorExpanded,
        metadataKeepOriginalDate,
        metadataUseCustomDate,
        metadataWriteDateToFilename,
        metadataCustomCreationDate,
        metadataTitle,
        metadataArtist,
        metadataAlbum,
        metadataGenre,
        metadataYear,
        metadataComposer,
        metadataAlbumArtist,
        metadataComments,
        currentFileMetadata,
        detectedFileFormat,
        useSourceDirectory,
        securityScopedOutputURL,
        showingDirectoryPicker,
        createSubfolders,
        isDragOver,
        showingAlert,
        alertMessage
    };
    Q_ENUM(Field)

    // The batch converter is made here unless one is handed in (tests hand in
    // one over a scripted engine). Settings go to `defaults`.
    explicit ContentView(PresetStore& presetStore,
        std::unique_ptr<MediaConverter> mediaConverter = nullptr,
        platform::foundation::UserDefaults* defaults = nullptr, QObject* parent = nullptr);
    ~ContentView() override;

    MediaConverter& mediaConverter() const { return *mediaConverter_; }
    PresetStore& presetStore() const { return presetStore_; }
    platform::foundation::UserDefaults& defaults() const { return defaults_; }

    // Alerts and sheets go through the presenter; without one they are dropped.
    void setAlertPresenter(AlertPresenter* presenter) { alertPresenter_ = presenter; }
    AlertPresenter* alertPresenter() const { return alertPresenter_; }
    void presentAlert(const Alert& alert) const;

    // ---- state ----
    // The remembered output folder, stored under "defaultOutputDirectoryPath";
    // home + "/Downloads" while nothing is stored.
    QString defaultOutputDirectoryPath() const;
    void setDefaultOutputDirectoryPath(const QString& path);
    static QString homeDownloadsPath();

    const QStringList& selectedFiles() const { return selectedFiles_; }
    const OutputFormat& selectedOutputFormat() const { return selectedOutputFormat_; }
    VideoCodec selectedVideoCodec() const { return selectedVideoCodec_; }
    const std::optional<VideoResolution>& selectedResolution() const { return selectedResolution_; }
    VideoFrameRate selectedFrameRate() const { return selectedFrameRate_; }
    const QualityMode& qualityMode() const { return qualityMode_; }
    ExportQualityPreset selectedExportQuality() const { return selectedExportQuality_; }
    double customCRF() const { return customCRF_; }
    bool useCustomCRF() const { return useCustomCRF_; }
    AudioHandlingMode audioHandlingMode() const { return audioHandlingMode_; }
    AudioCodec selectedAudioCodec() const { return selectedAudioCodec_; }
    SampleRate selectedSampleRate() const { return selectedSampleRate_; }
    BitDepth selectedBitDepth() const { return selectedBitDepth_; }
    AudioBitrate selectedAudioBitrate() const { return selectedAudioBitrate_; }
    const std::optional<AnyPreset>& selectedAnyPreset() const { return selectedAnyPreset_; }
    LevelMode levelMode() const { return levelMode_; }
    const AudioLevelTarget& selectedLevelProcessing() const { return selectedLevelProcessing_; }
    float dbfsTarget() const { return dbfsTarget_; }
    float lufsTarget() const { return lufsTarget_; }
    const AudioLevelPreset& selectedLUFSPreset() const { return selectedLUFSPreset_; }
    InterlacingHandlingMode selectedInterlacingHandlingMode() const
    {
        return selectedInterlacingHandlingMode_;
    }
    QualityModeType selectedQualityType() const { return selectedQualityType_; }
    qint64 targetBitrate() const { return targetBitrate_; }
    qint64 minBitrate() const { return minBitrate_; }
    qint64 maxBitrate() const { return maxBitrate_; }
    bool includeSettingsInFilename() const { return includeSettingsInFilename_; }
    bool overwriteExisting() const { return overwriteExisting_; }
    const QString& outputDirectory() const { return outputDirectory_; }
    bool showOverwriteWarning() const { return showOverwriteWarning_; }
    const std::optional<PendingConversion>& pendingConversionSettings() const
    {
        return pendingConversionSettings_;
    }
    bool isMetadataEditorExpanded() const { return isMetadataEditorExpanded_; }
    bool metadataKeepOriginalDate() const { return metadataKeepOriginalDate_; }
    bool metadataUseCustomDate() const { return metadataUseCustomDate_; }
    bool metadataWriteDateToFilename() const { return metadataWriteDateToFilename_; }
    const QDateTime& metadataCustomCreationDate() const { return metadataCustomCreationDate_; }
    const QString& metadataTitle() const { return metadataTitle_; }
    const QString& metadataArtist() const { return metadataArtist_; }
    const QString& metadataAlbum() const { return metadataAlbum_; }
    const QString& metadataGenre() const { return metadataGenre_; }
    const QString& metadataYear() const { return metadataYear_; }
    const QString& metadataComposer() const { return metadataComposer_; }
    const QString& metadataAlbumArtist() const { return metadataAlbumArtist_; }
    const QString& metadataComments() const { return metadataComments_; }
    const QVariantMap& currentFileMetadata() const { return currentFileMetadata_; }
    const QString& detectedFileFormat() const { return detectedFileFormat_; }
    bool useSourceDirectory() const { return useSourceDirectory_; }
    const std::optional<QString>& securityScopedOutputURL() const
    {
        return securityScopedOutputURL_;
    }
    bool showingDirectoryPicker() const { return showingDirectoryPicker_; }
    bool createSubfolders() const { return createSubfolders_; }
    bool isDragOver() const { return isDragOver_; }
    bool showingAlert() const { return showingAlert_; }
    const QString& alertMessage() const { return alertMessage_; }
    // How the general alert looks: a failed batch is an error, an unwritable
    // folder a warning.
    Alert::Style alertStyle() const { return alertStyle_; }

    void setSelectedFiles(const QStringList& value);
    void setSelectedOutputFormat(const OutputFormat& value);
    void setSelectedVideoCodec(VideoCodec value);
    void setSelectedResolution(const std::optional<VideoResolution>& value);
    void setSelectedFrameRate(VideoFrameRate value);
    void setQualityMode(const QualityMode& value);
    void setSelectedExportQuality(ExportQualityPreset value);
    void setCustomCRF(double value);
    void setUseCustomCRF(bool value);
    void setAudioHandlingMode(AudioHandlingMode value);
    void setSelectedAudioCodec(AudioCodec value);
    void setSelectedSampleRate(SampleRate value);
    void setSelectedBitDepth(BitDepth value);
    void setSelectedAudioBitrate(AudioBitrate value);
    void setSelectedAnyPreset(const std::optional<AnyPreset>& value);
    void setLevelMode(LevelMode value);
    void setSelectedLevelProcessing(const AudioLevelTarget& value);
    void setDbfsTarget(float value);
    void setLufsTarget(float value);
    void setSelectedLUFSPreset(const AudioLevelPreset& value);
    void setSelectedInterlacingHandlingMode(InterlacingHandlingMode value);
    void setSelectedQualityType(QualityModeType value);
    void setTargetBitrate(qint64 value);
    void setMinBitrate(qint64 value);
    void setMaxBitrate(qint64 value);
    void setIncludeSettingsInFilename(bool value);
    void setOverwriteExisting(bool value);
    void setOutputDirectory(const QString& value);
    void setShowOverwriteWarning(bool value);
    void setPendingConversionSettings(const std::optional<PendingConversion>& value);
    void setIsMetadataEditorExpanded(bool value);
    void setMetadataKeepOriginalDate(bool value);
    void setMetadataUseCustomDate(bool value);
    void setMetadataWriteDateToFilename(bool value);
    void setMetadataCustomCreationDate(const QDateTime& value);
    void setMetadataTitle(const QString& value);
    void setMetadataArtist(const QString& value);
    void setMetadataAlbum(const QString& value);
    void setMetadataGenre(const QString& value);
    void setMetadataYear(const QString& value);
    void setMetadataComposer(const QString& value);
    void setMetadataAlbumArtist(const QString& value);
    void setMetadataComments(const QString& value);
    void setCurrentFileMetadata(const QVariantMap& value);
    void setDetectedFileFormat(const QString& value);
    void setUseSourceDirectory(bool value);
    void setSecurityScopedOutputURL(const std::optional<QString>& value);
    void setShowingDirectoryPicker(bool value);
    void setCreateSubfolders(bool value);
    void setIsDragOver(bool value);
    void setShowingAlert(bool value);
    void setAlertMessage(const QString& value);

    // True while the output format is a video container; the Video Settings
    // card is shown then, else the Audio Settings card.
    bool isVideoOutput() const { return selectedOutputFormat_.isVideo(); }

    // ---- window frame, appearance and files from outside ----
    void restoreOutputDirectoryFromPath();
    void onMemoryPressureDetected();
    void cancelOverwrite();
    void confirmOverwrite();
    void contentViewOnAppear();
    void contentViewOnDisappear();
    // Applies the stored output folder once the file thread has seen it is
    // there (see the definition).
    void restoreOutputDirectoryBookmark();
    // Says why the stored output folder is not used, and forgets it.
    void refuseOutputDirectoryBookmark(const QString& failure);
    void addPendingFilesTask(const QStringList& files);
    void onAddFilesFromFinder(const QStringList& files);
    void addFinderFilesTask(const QStringList& files);
    // Files from outside are taken this many per turn of the event loop, so
    // the window answers while a request of many thousands joins the list;
    // a request waits for the one before it.
    static constexpr qsizetype fileIntakeSlice = 20'000;
    bool isTakingFiles() const { return !fileIntakes_.empty(); }
    static bool isSupportedMediaFile(const QString& path);
    void showSkippedFilesAlert(const QStringList& files);

    // ---- files card ----
    // Appends one supported file and reads its metadata; an unsupported one
    // raises its own alert instead.
    void addFile(const QString& path);
    void showUnsupportedFileAlert(const QString& path);
    // Removes every entry equal to `path`.
    void removeFile(const QString& path);
    // Moves the entry at `source` to `destination` when both lie in the list
    // and differ; anything else changes nothing and prints nothing.
    void moveFile(qint64 source, qint64 destination);
    void reorderSelectedFiles(qint64 from, qint64 to);
    void clearFiles();
    static bool supportedFilePredicate(const QString& path);
    static bool unsupportedFilePredicate(const QString& path);
    static std::function<bool(const QString&)> sameURLPredicate(const QString& path);
    // Files dropped from outside the window, each URL as the text the drop
    // carried it in (text/uri-list). The files join the list after the drop
    // has returned, in the drop's order; the drop always counts as taken.
    bool handleFileDrop(const QStringList& droppedURLs);
    void loadDroppedFileURL(const QString& droppedURL);
    // The files the user confirmed in the open dialog, in the dialog's order.
    void addFilesChosenInOpenPanel(const QStringList& paths);
    // The open dialog's name filters: every supported extension, lower and
    // upper case, then every file.
    static QStringList openPanelNameFilters();

    // ---- presets, output format and settings cards ----
    // The store's presets of each kind, in store order.
    QList<AnyPreset> videoPresets() const;
    QList<AnyPreset> audioPresets() const;
    // The preset menu's choice: stores it and, when it differs from the
    // current one, applies it through onPresetSelectionChange.
    void choosePreset(const std::optional<AnyPreset>& preset);
    // Applies selectedAnyPreset; no preset leaves the settings as they are.
    void onPresetSelectionChange();
    void applyVideoPreset(const VideoPreset& preset);
    void applyAudioPreset(const AudioPreset& preset);
    // Keeps selectedAudioCodec within what the container accepts.
    void adjustAudioCodec(const OutputFormat& format);
    void adjustAudioCodec() { adjustAudioCodec(selectedOutputFormat_); }
    void onOutputFormatChange(const OutputFormat& format);
    // The sound codecs the video card offers for the current container.
    QList<AudioCodec> availableAudioCodecs() const;

    // Level processing. The panel stands in the audio card, or in the video
    // card while a video's sound is re-encoded; each target group only while
    // its mode is chosen. The change handlers act only while their control is
    // shown, as they would on screen.
    enum class LevelPanelPlace { none, videoCard, audioCard };
    LevelPanelPlace levelPanelPlace() const;
    bool isLevelPanelShown() const { return levelPanelPlace() != LevelPanelPlace::none; }
    bool isDbfsGroupShown() const { return isLevelPanelShown() && levelMode_ == LevelMode::dbfs; }
    bool isLufsGroupShown() const { return isLevelPanelShown() && levelMode_ == LevelMode::lufs; }
    void onLevelModeChange(LevelMode mode);
    void onDBFSTargetChange(float target);
    void onLUFSPresetChange(const AudioLevelPreset& preset);
    void onLUFSTargetChange(float target);

    // Quality sliders: each truncates the slider's value to a whole number and
    // stores a new quality of the same case; `captured` values are the
    // payload the group was built with.
    void setCRFFromSlider(double value);
    void setAverageBitrateFromSlider(double value);
    void setVBRMinFromSlider(double value, int capturedMax);
    void setVBRMaxFromSlider(double value, int capturedMin);
    void setTwoPassTargetFromSlider(double value, int capturedMin, int capturedMax);

    // Change handlers watch their fields and run after a change settles: at
    // once for a single setter, at the end of a batch for an operation that
    // writes several fields (applying a preset).
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(ContentView& view);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        ContentView& view_;
    };

private:
    // The outputs `files` would give under these choices, with the window's
    // folders and the dates for their names, for naming off this thread.
    PlannedOutputs plannedOutputs(const QStringList& files, const ConversionSettings& settings,
        const FileOptions& fileOptions) const;
    // Where the dates in output names come from at this moment.
    FilenameDates filenameDates() const;
    void askOrConvert(bool wouldOverwrite, const PendingConversion& request);

    void installChangeHandlers();
    SettingsChangeHandlers* changeHandlers_ = nullptr;

public:
    // ---- conversion, options and output preview ----
    // Convert: builds one request from the window's choices, asks first when
    // an output would replace its own source, else starts the batch.
    void startConversion();
    // True when an output of `files` would replace its source: the path
    // the batch will write (its folder, subfolders and name, a date in the
    // name included) is the input itself on disk, seen through links and
    // under the folder's own case rule. Waits on the disk: Convert makes
    // that look on the file thread instead.
    bool wouldOverwriteSourceFiles(const QStringList& files, const ConversionSettings& settings,
        const FileOptions& fileOptions) const;
    // Hands the metadata editor's values over (when it is open), then starts
    // the batch; the batch reads the file list and folders at that moment.
    void performConversion(const ConversionSettings& settings, const FileOptions& fileOptions,
        const DeinterlacingMap& deinterlacingSettings);
    // The batch's failure callback: shows the message on a later turn.
    void conversionCompletion(const QString& message);
    void showConversionResult(const QString& message);
    // Stop: the running file ends, the batch stops before the next one; a
    // Convert whose look at the disk has not answered yet starts nothing.
    void stopConversion();
    // Convert is pressable: files are listed and no batch is still running.
    bool canStartConversion() const;
    // Convert was pressed and its look at the disk has not answered yet.
    bool isCheckingForOverwrite() const { return overwriteLook_ != 0; }
    // Why Convert is not pressable while a stopped batch finishes its
    // running file: "Stopping after <file name>…"; empty at any other time.
    QString conversionStoppingReason() const;
    // The request built from the window's current choices.
    ConversionSettings buildConversionSettings() const;
    FileOptions buildFileOptions() const;
    DeinterlacingMap buildDeinterlacingMap() const;
    // The folder the batch writes the output of `inputPath` into.
    QString outputFolderFor(const QString& inputPath) const;
    // The date the batch will put into the name of `inputPath`'s output, if any.
    std::optional<QDateTime> filenameDateFor(const QString& inputPath) const;
    // The creation date "Keep Original Date" gives `inputPath`'s output: the
    // file's own date as already read (never read here), if it has one.
    std::optional<QDateTime> originalCreationDate(const QString& inputPath) const;

    // Options card: the change handler of "Use source file directory".
    void onUseSourceDirectoryChange(bool useSourceDirectory);
    // A folder chosen with "Change...": becomes the output folder, is stored
    // as path and bookmark, and is tried for writing (warning if it fails).
    void useChosenOutputDirectory(const QString& path);
    void showWriteWarning();
    static QString writeWarningMessage();

    // The bottom bar's preview: the output's path below its folder, then the
    // creation-date line. `toTheMinute` leaves the seconds out of the time,
    // for screen readers, which are told of every change of what they read.
    QString outputFilenamePreview(bool toTheMinute = false) const;
    QString outputPathPreview() const;
    QString creationDateSummary(bool toTheMinute = false) const;

    // ---- metadata ----
    // Reads the file's metadata on a worker and fills the editor from it.
    void readFileMetadata(const QString& path);
    static QString detectFileFormat(const QString& path);
    void populateMetadataFields();
    // The editor's content as the hand-off dictionary for the engine.
    QVariantMap buildMetadataDictionary() const;
    // Stores `dictionary` as the hand-off entry of each file, after every
    // store asked for earlier; `done` runs once they are all stored.
    void storePendingMetadata(
        const QStringList& files, const QVariantMap& dictionary, std::function<void()> done = {});
    void prepareMetadataForConversion(
        const QString& file, const QVariantMap& dictionary, std::function<void()> done = {});
    bool isStoringPendingMetadata() const;
    // Stores the editor's content for every selected file (after each edit).
    void autoApplyMetadata();
    void toggleMetadataEditor();

signals:
    void fieldChanged(Quorvane::ContentView::Field field);
    // A listed file's own creation date became known: the preview's date
    // line may change.
    void originalCreationDatesChanged();

private:
    template <typename T> void assign(T& member, const T& value, Field field)
    {
        if (member == value)
            return;
        member = value;
        emit fieldChanged(field);
    }

    void initMetadataHandOff();
    void forgetFilesThatLeft();
    void addDroppedFiles();

    PresetStore& presetStore_;
    std::unique_ptr<MediaConverter> mediaConverter_;
    platform::foundation::UserDefaults& defaults_;
    AlertPresenter* alertPresenter_ = nullptr;
    QMetaObject::Connection memoryPressureObserver_;
    QMetaObject::Connection finderFilesObserver_;
    // One request of files from outside being taken, slice by slice.
    struct FileIntake {
        QStringList files;
        bool leaveOutListed = false; // files listed before the request are left out
        bool started = false;
        qsizetype next = 0;
        QSet<QString> listed;
        QStringList refused;
        bool metadataRead = false;
    };
    std::deque<FileIntake> fileIntakes_;
    void takeFiles(const QStringList& files, bool leaveOutListed);
    void takeFileIntakeSlice();
    std::unique_ptr<PendingMetadataWriter> metadataWriter_;
    quint64 metadataReadingsStarted_ = 0;
    // dropped files waiting for the step that adds them
    QStringList droppedFilesWaiting_;
    QStringList filesWithMetadataState_; // the list as the metadata hand-off last saw it

    // the input files (absolute paths), in conversion order
    QStringList selectedFiles_;
    // the output container; decides video or audio conversion
    OutputFormat selectedOutputFormat_ { OutputFormat::audio(AudioFormat::wav) };
    VideoCodec selectedVideoCodec_ { VideoCodec::h264 };
    // absent: the source size
    std::optional<VideoResolution> selectedResolution_ { VideoResolution::p1080 };
    VideoFrameRate selectedFrameRate_ { VideoFrameRate::source };
    QualityMode qualityMode_ { QualityMode::constant(23) };
    // kept with the video choices; not handed to the batch
    ExportQualityPreset selectedExportQuality_ { ExportQualityPreset::highest };
    double customCRF_ { 23.0 };
    bool useCustomCRF_ { false };
    // passthrough or re-encode of a video's sound
    AudioHandlingMode audioHandlingMode_ { AudioHandlingMode::reencode };
    AudioCodec selectedAudioCodec_ { AudioCodec::pcm };
    SampleRate selectedSampleRate_ { SampleRate::rate48000 };
    // PCM bit depth
    BitDepth selectedBitDepth_ { BitDepth::depth24 };
    // compressed-audio bit rate
    AudioBitrate selectedAudioBitrate_ { AudioBitrate::kbps256 };
    // the preset chosen in the presets card
    std::optional<AnyPreset> selectedAnyPreset_;
    // which level target the level panel edits
    LevelMode levelMode_ { LevelMode::none };
    // the level target handed to the batch converter
    AudioLevelTarget selectedLevelProcessing_ { AudioLevelTarget::none() };
    // peak target in dBFS
    float dbfsTarget_ { -0.2f };
    // integrated-loudness target in LUFS
    float lufsTarget_ { -23.0f };
    AudioLevelPreset selectedLUFSPreset_ { AudioLevelPreset::ebur128() };
    InterlacingHandlingMode selectedInterlacingHandlingMode_ {
        InterlacingHandlingMode::makeProgressive
    };
    QualityModeType selectedQualityType_ { QualityModeType::constant };
    // kept with its first value; nothing reads it
    qint64 targetBitrate_ { 5'000'000 };
    // as targetBitrate
    qint64 minBitrate_ { 1'000'000 };
    // as targetBitrate
    qint64 maxBitrate_ { 10'000'000 };
    bool includeSettingsInFilename_ { true };
    bool overwriteExisting_ { true };
    // where outputs are written (a folder path)
    QString outputDirectory_;
    // the overwrite confirmation is up while true
    bool showOverwriteWarning_ { false };
    // a conversion waiting for the overwrite confirmation
    std::optional<PendingConversion> pendingConversionSettings_;
    // Convert's look at the disk is on the file thread (its number; 0: none)
    quint64 overwriteLook_ { 0 };
    // The launch's look for the stored output folder; another value drops it.
    quint64 bookmarkLook_ { 0 };
    bool isMetadataEditorExpanded_ { false };
    bool metadataKeepOriginalDate_ { false };
    bool metadataUseCustomDate_ { false };
    bool metadataWriteDateToFilename_ { false };
    // the moment the window's state was made
    QDateTime metadataCustomCreationDate_;
    QString metadataTitle_;
    QString metadataArtist_;
    QString metadataAlbum_;
    QString metadataGenre_;
    // decimal year as typed
    QString metadataYear_;
    QString metadataComposer_;
    QString metadataAlbumArtist_;
    QString metadataComments_;
    // the metadata last read from an input file
    QVariantMap currentFileMetadata_;
    // format label of the file last read
    QString detectedFileFormat_;
    // write each output beside its input
    bool useSourceDirectory_ { false };
    // the output folder whose access the window holds
    std::optional<QString> securityScopedOutputURL_;
    // kept with its first value; nothing reads it
    bool showingDirectoryPicker_ { false };
    bool createSubfolders_ { true };
    // files are dragged over the file list
    bool isDragOver_ { false };
    // the general alert is up while true
    bool showingAlert_ { false };
    // the general alert's message
    QString alertMessage_;
    // the general alert's look, set with its message
    Alert::Style alertStyle_ { Alert::Style::informational };
};

} // namespace Quorvane
