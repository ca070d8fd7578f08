#include "Quorvane/mainwindow/ContentView.h"

#include "ConversionEngine/ConsoleText.h"
#include "Quorvane/core/FileThread.h"
#include "Quorvane/core/OutputNaming.h"
#include "Quorvane/core/RawValue.h"
#include "Quorvane/mainwindow/PendingMetadataWriter.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>

#include <algorithm>
#include <memory>

// Starting and stopping a conversion: from the window's choices to one batch.

namespace Quorvane
{

using platform::foundation::Console;

namespace
{

const ConversionEngine::DeinterlacingSettings kProgressive { true,
    ConversionEngine::DeinterlacingMethod::yadif, std::nullopt, true };

QString fileNames(const QStringList& files)
{
    // What follows the last slash: a whole QFileInfo per listed file would
    // cost the window a moment with a long list.
    QStringList names;
    names.reserve(files.size());
    for (const QString& file : files)
        names << file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    return QStringLiteral("[") + names.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString resolutionText(const std::optional<VideoResolution>& resolution)
{
    return resolution ? rawValue(*resolution) : QStringLiteral("source");
}

} // namespace

ConversionSettings ContentView::buildConversionSettings() const
{
    ConversionSettings settings;
    settings.outputFormat = selectedOutputFormat_;
    settings.videoSettings = VideoSettings { selectedVideoCodec_, selectedResolution_,
        selectedFrameRate_, qualityMode_ };
    settings.audioHandling = audioHandlingMode_;
    // Bit depth and bit rate always go along; the batch uses what the codec needs.
    settings.audioSettings = AudioSettings { selectedAudioCodec_, selectedSampleRate_,
        selectedBitDepth_, selectedAudioBitrate_ };
    settings.interlacingHandlingMode = selectedInterlacingHandlingMode_;
    return settings;
}

FileOptions ContentView::buildFileOptions() const
{
    return FileOptions { includeSettingsInFilename_, overwriteExisting_, createSubfolders_ };
}

DeinterlacingMap ContentView::buildDeinterlacingMap() const
{
    DeinterlacingMap map;
    for (const QString& file : selectedFiles_) {
        if (selectedInterlacingHandlingMode_ == InterlacingHandlingMode::makeProgressive)
            map.insert(file, kProgressive);
        else
            map.remove(file);
    }
    return map;
}

QString ContentView::outputFolderFor(const QString& inputPath) const
{
    // The same choice the batch makes for each file.
    return useSourceDirectory_ ? QFileInfo(inputPath).path() : outputDirectory_;
}

std::optional<QDateTime> ContentView::filenameDateFor(const QString& inputPath) const
{
    // With no file listed, the editor's values stand for the first file
    // added, its date the one the editor read last.
    if (inputPath.isEmpty()) {
        QVariantMap dictionary = buildMetadataDictionary();
        if (metadataKeepOriginalDate_)
            dictionary.insert(QStringLiteral("creationDate"),
                originalCreationDate(inputPath).value_or(QDateTime::currentDateTime()));
        return OutputNaming::filenameDate(dictionary);
    }
    return filenameDates().dateFor(inputPath);
}

FilenameDates ContentView::filenameDates() const
{
    // An open editor hands its values over when Convert is pressed; otherwise
    // the batch reads the entries that earlier edits left.
    if (isMetadataEditorExpanded_)
        return FilenameDates::fromEditor(buildMetadataDictionary(), metadataKeepOriginalDate_,
            metadataWriter_->knownCreationDates(), QDateTime::currentDateTime());
    return FilenameDates::fromStoredEntries(defaults_);
}

bool ContentView::canStartConversion() const
{
    return !selectedFiles_.isEmpty() && !mediaConverter_->isBatchRunning();
}

QString ContentView::conversionStoppingReason() const
{
    const MediaConverter& converter = *mediaConverter_;
    if (converter.isConverting() || !converter.isBatchRunning()
        || !converter.enhancedProgressTracker()->cancellationRequested())
        return {};
    return QStringLiteral("Stopping after ") + QFileInfo(converter.currentFile()).fileName()
        + QStringLiteral("…");
}

void ContentView::startConversion()
{
    // A press while the last one's look at the disk is under way is that
    // same request; Stop drops it.
    if (overwriteLook_ != 0)
        return;
    Console::line(QStringLiteral("🚀 Starting conversion:"));
    Console::line(QStringLiteral("   Selected resolution: ") + resolutionText(selectedResolution_));
    Console::line(QStringLiteral("   Selected video codec: ") + rawValue(selectedVideoCodec_));
    Console::line(QStringLiteral("   Selected files: ") + fileNames(selectedFiles_));
    Console::line(QStringLiteral("   Output format: ") + selectedOutputFormat_.label());
    Console::line(QStringLiteral("🔍 Creating VideoSettings:"));
    Console::line(QStringLiteral("   selectedVideoCodec: ") + rawValue(selectedVideoCodec_));
    Console::line(QStringLiteral("   selectedResolution: ") + resolutionText(selectedResolution_));
    Console::line(
        QStringLiteral("   selectedFrameRate: ") + ConversionEngine::rawValue(selectedFrameRate_));

    const ConversionSettings settings = buildConversionSettings();
    Console::line(QStringLiteral("🔍 VideoSettings created:"));
    Console::line(QStringLiteral("   videoSettings.resolution: ")
        + resolutionText(settings.videoSettings.resolution));
    const FileOptions options = buildFileOptions();
    const PendingConversion request { settings, options, buildDeinterlacingMap() };

    // Without overwriting nothing is asked, so nothing needs a look.
    if (!options.overwriteExisting) {
        askOrConvert(false, request);
        return;
    }
    if (selectedFiles_.isEmpty()) {
        askOrConvert(false, request);
        return;
    }
    // Naming every output grows with the list, and links, differently
    // written folders and a folder that ignores case only show on disk,
    // which may be a stalled drive: the look runs on the file thread and the
    // window goes on.
    static quint64 lastLook = 0;
    overwriteLook_ = ++lastLook;
    whenFinished(onFileThread([planned = plannedOutputs(selectedFiles_, settings, options)] {
        return planned.anyReplacesItsInput();
    }),
        this, [this, look = overwriteLook_, request](const QFuture<bool>& answer) {
            if (overwriteLook_ != look)
                return;
            overwriteLook_ = 0;
            askOrConvert(answer.result(), request);
        });
}

void ContentView::askOrConvert(bool wouldOverwrite, const PendingConversion& request)
{
    if (wouldOverwrite && request.fileOptions.overwriteExisting) {
        setPendingConversionSettings(request);
        setShowOverwriteWarning(true);
        return;
    }
    performConversion(request.settings, request.fileOptions, request.deinterlacingSettings);
}

PlannedOutputs ContentView::plannedOutputs(
    const QStringList& files, const ConversionSettings& settings, const FileOptions& options) const
{
    PlannedOutputs planned;
    planned.files = files;
    planned.settings = settings;
    planned.options = options;
    planned.useSourceDirectory = useSourceDirectory_;
    planned.outputDirectory = outputDirectory_;
    if (settings.interlacingHandlingMode == InterlacingHandlingMode::makeProgressive)
        planned.deinterlacing = kProgressive;
    planned.levelTarget = selectedLevelProcessing_;
    planned.dates = filenameDates();
    return planned;
}

bool ContentView::wouldOverwriteSourceFiles(
    const QStringList& files, const ConversionSettings& settings, const FileOptions& options) const
{
    return plannedOutputs(files, settings, options).anyReplacesItsInput();
}

void ContentView::performConversion(const ConversionSettings& settings,
    const FileOptions& fileOptions, const DeinterlacingMap& deinterlacingSettings)
{
    auto runConversionTask = [this, settings, fileOptions, deinterlacingSettings] {
        // Read now, not when Convert was pressed: a confirmation may have
        // waited while the window stayed editable.
        mediaConverter_->convertFiles(selectedFiles_, settings, fileOptions, outputDirectory_,
            deinterlacingSettings, selectedLevelProcessing_, useSourceDirectory_,
            [this](const QString& message) { conversionCompletion(message); });
    };

    if (!isMetadataEditorExpanded_ || selectedFiles_.isEmpty()) {
        runConversionTask();
        return;
    }
    const QVariantMap metadata = buildMetadataDictionary();
    Console::line(QStringLiteral("🔄 Auto-applying metadata for conversion:"));
    Console::line(QStringLiteral("   Keep Original Date: ")
        + (metadataKeepOriginalDate_ ? QStringLiteral("true") : QStringLiteral("false")));
    Console::line(QStringLiteral("   Custom Date: ")
        + ConversionEngine::consoleDate(metadataCustomCreationDate_));
    // Every entry is stored before the batch names its first output.
    const qsizetype count = selectedFiles_.size();
    storePendingMetadata(selectedFiles_, metadata, [count, runConversionTask] {
        Console::line(QStringLiteral("✅ Auto-applied metadata to %1 files").arg(count));
        runConversionTask();
    });
}

void ContentView::conversionCompletion(const QString& message)
{
    // Always a later turn, even when the batch reports from this thread.
    QMetaObject::invokeMethod(
        this, [this, message] { showConversionResult(message); }, Qt::QueuedConnection);
}

void ContentView::showConversionResult(const QString& message)
{
    // Only a failure ends a batch with an alert.
    alertStyle_ = Alert::Style::critical;
    setAlertMessage(message);
    setShowingAlert(true);
}

void ContentView::stopConversion()
{
    Console::line(QStringLiteral("⏹️ User requested conversion cancellation"));
    overwriteLook_ = 0;
    mediaConverter_->cancelConversion();
}

} // namespace Quorvane
