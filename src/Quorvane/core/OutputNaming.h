#pragma once

#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "Quorvane/core/ConversionSettings.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <climits>
#include <optional>

// Where a converted file goes and what it is called:
//   <folder>[/Video/MP4 | /Audio/wav ...]/<base>[_yyyy-MM-dd][ (<settings>)].<extension>
// The batch converter calls these once per file, on the GUI thread.
namespace Quorvane::OutputNaming
{

// The longest file name, in bytes, that the file system takes.
inline constexpr int kMaxFileNameBytes = NAME_MAX;

// A video output whose sound is passed through names it "Passthrough" in
// place of the re-encode settings it does not use (codec, rate, depth and
// level); audio outputs and re-encoded sound are named by their settings.
//
// The output path of `inputPath`. The date comes from the input's
// pending-metadata entry when it asks for it ("writeToFilename" true and a
// "creationDate" date), formatted in the machine's time zone; the settings
// text only when `options.includeSettingsInFilename`. Reads the settings
// store and writes console lines; touches no file and cannot fail.
QString buildOutputURL(const QString& inputPath, const OutputFormat& outputFormat,
    const VideoSettings& videoSettings, const AudioSettings& audioSettings,
    AudioHandlingMode audioHandling, const FileOptions& options, const QString& outputFolder,
    const std::optional<ConversionEngine::DeinterlacingSettings>& deinterlacing,
    InterlacingHandlingMode interlacingMode, const AudioLevelTarget& levelTarget);

// The same path as buildOutputURL, with the name's date given instead of read
// from the pending-metadata entry: no console lines, no settings read. The
// window's output preview shows what a conversion will write through this.
QString outputPath(const QString& inputPath, const OutputFormat& outputFormat,
    const VideoSettings& videoSettings, const AudioSettings& audioSettings,
    AudioHandlingMode audioHandling, const FileOptions& options, const QString& outputFolder,
    const std::optional<ConversionEngine::DeinterlacingSettings>& deinterlacing,
    InterlacingHandlingMode interlacingMode, const AudioLevelTarget& levelTarget,
    const std::optional<QDateTime>& filenameDate);

// The date a pending-metadata entry asks to put into the output name
// ("writeToFilename" true and a valid "creationDate" date), if it does.
std::optional<QDateTime> filenameDate(const QVariantMap& pendingMetadata);

// The hidden file beside `inputPath` that an output replacing its own input
// is written to first: "." + base + "_converting_" + 8 hex digits + "." +
// the output's extension. FileNames::isSameFile tells when that is needed.
QString temporaryURL(const QString& inputPath, const OutputFormat& outputFormat);

// The subfolders of an output below the output folder when asked for:
// "Video/MP4", "Video/MOV", "Audio/aiff", "Audio/wav", "Audio/m4a", "Audio/caf".
QString subfolder(const OutputFormat& outputFormat);

// The settings text without its brackets, e.g. "PCM_48kHz_24bit_dBFS-0.2"
// or "H.264_1080p_CRF23_Passthrough".
QString settingsText(const OutputFormat& outputFormat, const VideoSettings& videoSettings,
    const AudioSettings& audioSettings, AudioHandlingMode audioHandling,
    const std::optional<ConversionEngine::DeinterlacingSettings>& deinterlacing,
    InterlacingHandlingMode interlacingMode, const AudioLevelTarget& levelTarget);

// The creation date that the pending-metadata entry of `inputFileName` asks
// to put into the output name, if it does.
std::optional<QDateTime> pendingFilenameDate(const QString& inputFileName);

// Run by the batch converter before any work on a file: throws
// ConversionError::conversionFailed when the output's name, or (when the
// output replaces its input) the hidden temporary or backup name, would be
// longer than kMaxFileNameBytes.
void checkNameLengths(const QString& inputPath, const QString& outputPath, bool replacesInput);

} // namespace Quorvane::OutputNaming
