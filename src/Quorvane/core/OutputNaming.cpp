/*
 * Builds the path and name of a converted file from its input, output format, settings and file
 * options, and checks that the names it yields fit the file system. outputPath does the work: it
 * joins the output folder, the optional format subfolder, the input's base name with an optional
 * date, and the optional settings text that settingsText assembles from the helpers.
 * buildOutputURL first reads that date from the input's pending-metadata entry in the settings
 * store and logs what it finds.
 */
#include "Quorvane/core/OutputNaming.h"

#include "ConversionEngine/ConsoleText.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/SettingsMapping.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

#include <QFileInfo>
#include <QStringList>

namespace Quorvane::OutputNaming
{

using platform::foundation::Console;

namespace
{

// The store key is this prefix plus the input's file name alone, not its path, so two inputs of
// the same name in different folders read one entry.
const QString kPendingMetadataPrefix = QStringLiteral("pendingMetadata_");

QString sampleRateText(SampleRate rate)
{
    // Drops every space from the rate's raw text, so the rate stays one word among the "_"-joined
    // parts.
    return rawValue(rate).remove(QLatin1Char(' '));
}

void appendVideoParts(QStringList& parts, const VideoSettings& video,
    const std::optional<ConversionEngine::DeinterlacingSettings>& deinterlacing,
    InterlacingHandlingMode interlacingMode)
{
    parts << rawValue(video.codec);
    if (video.resolution)
        parts << rawValue(*video.resolution);
    // The source rate has no number of its own, so only a chosen rate is named.
    if (video.frameRate != VideoFrameRate::source)
        parts << ConversionEngine::rawValue(video.frameRate) + QStringLiteral("fps");
    // Only constant-quality encoding names its CRF value; any other quality mode adds no part.
    if (const auto* constant = std::get_if<QualityMode::Constant>(&video.quality.value()))
        parts << QStringLiteral("CRF%1").arg(constant->crf);
    // All three must hold: a progressive source under makeProgressive, whose deinterlacing
    // settings say not to deinterlace or are absent, gets no "Progressive" part.
    if (interlacingMode == InterlacingHandlingMode::makeProgressive && deinterlacing
        && deinterlacing->shouldDeinterlace)
        parts << QStringLiteral("Progressive");
}

// The sound's parts of a video output whose sound is re-encoded.
void appendVideoSoundParts(QStringList& parts, const AudioSettings& audio)
{
    parts << rawValue(audio.codec);
    // A video output names the bit rate of an ALAC sound too.
    if (audio.codec != AudioCodec::pcm && audio.bitrate)
        parts << QStringLiteral("%1k").arg(rawValue(*audio.bitrate));
    parts << sampleRateText(audio.sampleRate);
    // Bit depth is named only for PCM, and only when one is set.
    if (audio.codec == AudioCodec::pcm && audio.bitDepth)
        parts << QStringLiteral("%1bit").arg(rawValue(*audio.bitDepth));
}

void appendAudioParts(QStringList& parts, const AudioSettings& audio)
{
    parts << rawValue(audio.codec);
    // Unlike a video's sound, an audio output names no bit rate for PCM or ALAC, and for other
    // codecs only when one is set.
    if (audio.codec != AudioCodec::pcm && audio.codec != AudioCodec::alac && audio.bitrate)
        parts << QStringLiteral("%1k").arg(rawValue(*audio.bitrate));
    parts << sampleRateText(audio.sampleRate);
    if (audio.codec == AudioCodec::pcm && audio.bitDepth)
        parts << QStringLiteral("%1bit").arg(rawValue(*audio.bitDepth));
}

QString levelPart(const AudioLevelTarget& target)
{
    // A dBFS target keeps one decimal and a LUFS target is rounded to a whole number, e.g. -0.2
    // gives "dBFS-0.2" and -23.0 gives "LUFS-23"; no target gives an empty text, which
    // settingsText leaves out.
    switch (target.kind()) {
    case AudioLevelTarget::Kind::dbFS:
        return QStringLiteral("dBFS")
            + QString::asprintf("%.1f", static_cast<double>(target.value()));
    case AudioLevelTarget::Kind::integratedLUFS:
        return QStringLiteral("LUFS")
            + QString::asprintf("%.0f", static_cast<double>(target.value()));
    case AudioLevelTarget::Kind::none:
        break;
    }
    return {};
}

// The input's name without its extension, with "_" and the date when given.
QString datedBaseName(const QString& inputFileName, const std::optional<QDateTime>& date)
{
    QString base = FileNames::baseName(inputFileName);
    if (date)
        // The user's own time zone, as the date reads on their calendar.
        base += QStringLiteral("_") + date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    return base;
}

// Counts UTF-8 bytes, not characters, because the file system's limit is in bytes: "é" counts as
// 2.
int utf8Length(const QString& name)
{
    return static_cast<int>(name.toUtf8().size());
}

} // namespace

std::optional<QDateTime> filenameDate(const QVariantMap& pendingMetadata)
{
    const QVariant flag = pendingMetadata.value(QStringLiteral("writeToFilename"));
    const QVariant creationDate = pendingMetadata.value(QStringLiteral("creationDate"));
    // Both types are checked strictly: a flag stored as text or a date stored as a string is not
    // taken, and neither is an invalid date.
    if (flag.typeId() == QMetaType::Bool && flag.toBool()
        && creationDate.typeId() == QMetaType::QDateTime && creationDate.toDateTime().isValid())
        return creationDate.toDateTime();
    return std::nullopt;
}

std::optional<QDateTime> pendingFilenameDate(const QString& inputFileName)
{
    const QString key = kPendingMetadataPrefix + inputFileName;
    const auto& defaults = platform::foundation::UserDefaults::standard();
    std::optional<QDateTime> date;
    if (const auto metadata = defaults.dictionary(key))
        date = filenameDate(*metadata);
    if (date) {
        Console::line(QStringLiteral("✅ Found metadata for filename generation:"));
        Console::line(QStringLiteral("   writeToFilename: true"));
        Console::line(QStringLiteral("   creationDate: ") + ConversionEngine::consoleDate(*date));
    } else {
        Console::line(QStringLiteral("❌ No metadata found for filename generation"));
        // Shows whether the store holds anything under the key at all, which tells an entry that
        // is missing from one that holds no readable date.
        Console::line(QStringLiteral("   metadataData exists: ")
            + (defaults.data(key) ? QStringLiteral("true") : QStringLiteral("false")));
    }
    return date;
}

QString temporaryURL(const QString& inputPath, const OutputFormat& outputFormat)
{
    return FileNames::temporaryPath(inputPath, SettingsMapping::fileExtension(outputFormat));
}

QString subfolder(const OutputFormat& outputFormat)
{
    if (const auto video = outputFormat.videoFormat())
        return QStringLiteral("Video/") + rawValue(*video);
    return QStringLiteral("Audio/") + rawValue(*outputFormat.audioFormat());
}

QString settingsText(const OutputFormat& outputFormat, const VideoSettings& videoSettings,
    const AudioSettings& audioSettings, AudioHandlingMode audioHandling,
    const std::optional<ConversionEngine::DeinterlacingSettings>& deinterlacing,
    InterlacingHandlingMode interlacingMode, const AudioLevelTarget& levelTarget)
{
    QStringList parts;
    if (outputFormat.isVideo()) {
        appendVideoParts(parts, videoSettings, deinterlacing, interlacingMode);
        // Copied sound has no codec, rate, depth or level of ours to name.
        if (audioHandling == AudioHandlingMode::passthrough) {
            parts << QStringLiteral("Passthrough");
            return parts.join(QLatin1Char('_'));
        }
        appendVideoSoundParts(parts, audioSettings);
    } else {
        appendAudioParts(parts, audioSettings);
    }
    // The level comes last, after the codec and rate parts of an audio output or of a video's
    // re-encoded sound.
    if (const QString level = levelPart(levelTarget); !level.isEmpty())
        parts << level;
    return parts.join(QLatin1Char('_'));
}

QString outputPath(const QString& inputPath, const OutputFormat& outputFormat,
    const VideoSettings& videoSettings, const AudioSettings& audioSettings,
    AudioHandlingMode audioHandling, const FileOptions& options, const QString& outputFolder,
    const std::optional<ConversionEngine::DeinterlacingSettings>& deinterlacing,
    InterlacingHandlingMode interlacingMode, const AudioLevelTarget& levelTarget,
    const std::optional<QDateTime>& filenameDate)
{
    const QString base = datedBaseName(QFileInfo(inputPath).fileName(), filenameDate);

    QString folder = outputFolder;
    // The subfolder goes below the chosen folder, e.g. <folder>/Video/<format>, and the name
    // itself is unchanged.
    if (options.createSubfolders)
        folder = FileNames::join(folder, subfolder(outputFormat));

    QString settings;
    // The settings are wrapped as " (" + text + ")", e.g. "clip (<settings>).<extension>"; with
    // the option off the name is the base and extension alone.
    if (options.includeSettingsInFilename)
        settings = QStringLiteral(" (")
            + settingsText(outputFormat, videoSettings, audioSettings, audioHandling, deinterlacing,
                interlacingMode, levelTarget)
            + QStringLiteral(")");

    return FileNames::join(folder,
        base + settings + QStringLiteral(".") + SettingsMapping::fileExtension(outputFormat));
}

QString buildOutputURL(const QString& inputPath, const OutputFormat& outputFormat,
    const VideoSettings& videoSettings, const AudioSettings& audioSettings,
    AudioHandlingMode audioHandling, const FileOptions& options, const QString& outputFolder,
    const std::optional<ConversionEngine::DeinterlacingSettings>& deinterlacing,
    InterlacingHandlingMode interlacingMode, const AudioLevelTarget& levelTarget)
{
    const QString name = QFileInfo(inputPath).fileName();
    Console::line(QStringLiteral("🔍 Checking filename metadata for: ") + name);
    Console::line(QStringLiteral("🔍 Looking for key: ") + kPendingMetadataPrefix + name);
    // The date is looked up by file name only, matching the key logged just above.
    const auto date = pendingFilenameDate(name);
    const QString path = outputPath(inputPath, outputFormat, videoSettings, audioSettings,
        audioHandling, options, outputFolder, deinterlacing, interlacingMode, levelTarget, date);
    // Logs only the dated base name, not the full path with folder and settings.
    if (date)
        Console::line(
            QStringLiteral("📅 Added creation date to filename: ") + datedBaseName(name, date));
    return path;
}

void checkNameLengths(const QString& inputPath, const QString& outputPath, bool replacesInput)
{
    const QString outputName = QFileInfo(outputPath).fileName();
    // The output's own name is checked first, whether or not it replaces its input.
    if (const int bytes = utf8Length(outputName); bytes > kMaxFileNameBytes)
        throw ConversionEngine::ConversionError::conversionFailed(
            QStringLiteral("The output file name is %1 bytes long; the file system allows at "
                           "most %2. Turn off the settings in the file name or shorten \"%3\".")
                .arg(bytes)
                .arg(kMaxFileNameBytes)
                .arg(QFileInfo(inputPath).fileName()));
    // Only an in-place replacement needs the hidden working names, which sit beside the input
    // under longer names.
    if (!replacesInput)
        return;
    // The temporary is measured with the extension the output really gets, so its length matches
    // the name that will be written.
    const QString extension = FileNames::pathExtension(outputName);
    // The longer of the temporary and backup names decides, so a name a few bytes under the limit,
    // which passes the first check, still fails here before any work starts, not partway through
    // the replacement.
    const int hidden
        = std::max(utf8Length(QFileInfo(FileNames::temporaryPath(inputPath, extension)).fileName()),
            utf8Length(QFileInfo(FileNames::backupPath(inputPath)).fileName()));
    if (hidden > kMaxFileNameBytes)
        throw ConversionEngine::ConversionError::conversionFailed(
            QStringLiteral("The name of \"%1\" is too long to replace it in place: its hidden "
                           "working copy would need a %2-byte name; the file system allows at "
                           "most %3. Choose another output folder or shorten the name.")
                .arg(QFileInfo(inputPath).fileName())
                .arg(hidden)
                .arg(kMaxFileNameBytes));
}

} // namespace Quorvane::OutputNaming
