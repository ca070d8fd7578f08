/*
 * Builds the preset picker's summaries and the Qt hashes of presets. A summary is a fixed text
 * looked up by exact name, or otherwise assembled from the raw values of the preset's fields.
 * AnyPreset forwards each accessor to whichever preset it holds through std::visit. Each qHash
 * folds in every field that the defaulted equality compares, so equal presets hash alike.
 */
#include "Quorvane/core/Presets.h"

#include <QStringList>

namespace Quorvane
{

namespace
{

// The summary fixed for `name`, compared exactly and case-sensitively.
std::optional<QString> fixedSummary(
    const QString& name, std::initializer_list<std::pair<const char*, const char*>> table)
{
    // This is a linear scan, and the first entry whose name matches wins.
    for (const auto& [known, summary] : table) {
        if (name == QString::fromUtf8(known))
            return QString::fromUtf8(summary);
    }
    // No match sends the caller on to build the summary from the preset's fields.
    return std::nullopt;
}

template <typename E> size_t hashOptional(const std::optional<E>& value)
{
    // An absent value hashes as 0 and a present one as its underlying value plus 1, so a first
    // case with value 0 (p720 gives 1) never collides with absence.
    return value ? static_cast<size_t>(value.value()) + 1 : 0;
}

} // namespace

QString VideoPreset::presetSummary() const
{
    // The lookup uses the name only, so a preset whose fields differ from its name still shows the
    // fixed text. Built-ins not in the table fall through: "H.265 Master 4K" becomes "MP4, 4K,
    // H.265, AAC", and "H.264 Broadcast 25fps", which has no resolution, becomes "MOV, H.264,
    // PCM".
    if (const auto fixed = fixedSummary(name,
            {
                { "ProRes 422 4K Master", "MOV, 4K, ProRes 422, PCM" },
                { "H.264 High 4K", "MOV, 4K, PCM" },
                { "H.265 Master", "MOV, 4K, H.265, PCM" },
                { "ProRes 4444 4K Alpha", "MOV, 4K, ProRes 4444, PCM" },
                { "ProRes 422 1080p", "MOV, 1080p, ProRes 422, PCM" },
                { "YouTube 4K", "MP4, 4K, AAC" },
                { "YouTube 1080p", "MP4, 1080p, AAC" },
                { "Mobile HD", "MP4, 720p, AAC" },
                { "Archival 4K", "MOV, 4K, H.265, ALAC" },
            }))
        return *fixed;

    QString summary;
    // When the output format is not a video format, the container part is simply left out.
    if (const auto container = outputFormat.videoFormat())
        summary += rawValue(*container) + QStringLiteral(", ");
    if (resolution)
        summary += rawValue(*resolution) + QStringLiteral(", ");
    summary += rawValue(videoCodec) + QStringLiteral(", ");
    summary += rawValue(audioCodec);
    return summary;
}

QString AudioPreset::presetSummary() const
{
    // Names outside the table are assembled below. For example, "HE-AAC v2 24k/48 (DAB+)" becomes
    // "M4A, HE-AAC v2, 24k, 48 kHz": there is no bit depth, and the bitrate's raw value is 24
    // kilobits.
    if (const auto fixed = fixedSummary(name,
            {
                { "WAV 24/48 (PCM)", "WAV, 24-bit, 48kHz" },
                { "WAV 24/96 (PCM)", "WAV, 24-bit, 96kHz" },
                { "AIFF 16/44.1 (PCM)", "AIFF, 16-bit, 44.1kHz" },
                { "ALAC 24/96", "M4A, ALAC, 24/96" },
                { "CAF 24/48 (PCM)", "CAF, 24-bit, 48kHz" },
                { "HE-AAC v2 128k/48", "M4A, HE-AAC v2, 128k" },
                { "AAC 256k/44.1", "M4A, AAC, 256k" },
                { "AAC 128k/44.1", "M4A, AAC, 128k" },
                { "M4A 192k/48", "M4A, AAC, 192k, 48kHz" },
                { "HE-AAC 128k/44.1", "M4A, HE-AAC, 128k" },
            }))
        return *fixed;

    QString summary;
    if (const auto container = outputFormat.audioFormat())
        summary += rawValue(*container) + QStringLiteral(", ");
    summary += rawValue(audioCodec);
    if (audioBitrate)
        summary += QStringLiteral(", %1k").arg(rawValue(*audioBitrate));
    if (audioBitDepth)
        summary += QStringLiteral(", %1-bit").arg(rawValue(*audioBitDepth));
    // The sample rate is not optional, so it always closes the summary.
    summary += QStringLiteral(", ") + rawValue(audioSampleRate);
    return summary;
}

QUuid AnyPreset::id() const
{
    // The lambda is generic, so it compiles for both alternatives, and both preset types have
    // these members.
    return std::visit([](const auto& preset) { return preset.id; }, value_);
}

QString AnyPreset::name() const
{
    return std::visit([](const auto& preset) { return preset.name; }, value_);
}

QString AnyPreset::presetSummary() const
{
    return std::visit([](const auto& preset) { return preset.presetSummary(); }, value_);
}

size_t qHash(const VideoPreset& p, size_t seed) noexcept
{
    // Enumerations are cast to int for hashing. The second call is seeded with the first call's
    // result, so all sixteen fields feed one chain.
    seed = qHashMulti(seed, p.id, p.name, p.outputFormat, static_cast<int>(p.videoCodec),
        hashOptional(p.resolution), static_cast<int>(p.frameRate), p.crf);
    return qHashMulti(seed, static_cast<int>(p.audioCodec), hashOptional(p.audioBitrate),
        static_cast<int>(p.audioSampleRate), hashOptional(p.audioBitDepth),
        static_cast<int>(p.interlacingHandlingMode), p.audioLevelProcessing, p.selectedLUFSPreset,
        p.keepOriginalDate, p.writeDateToFilename);
}

size_t qHash(const AudioPreset& p, size_t seed) noexcept
{
    return qHashMulti(seed, p.id, p.name, p.outputFormat, static_cast<int>(p.audioCodec),
        hashOptional(p.audioBitrate), static_cast<int>(p.audioSampleRate),
        hashOptional(p.audioBitDepth), p.audioLevelProcessing, p.selectedLUFSPreset,
        p.keepOriginalDate, p.writeDateToFilename);
}

size_t qHash(const AnyPreset& preset, size_t seed) noexcept
{
    // The tag, 0 for video and 1 for audio, is mixed into the seed before the fields. A variant
    // with two alternatives holds audio whenever it does not hold video, so the audio pointer
    // below is never null.
    if (const VideoPreset* video = preset.videoPreset())
        return qHash(*video, qHashMulti(seed, 0));
    return qHash(*preset.audioPreset(), qHashMulti(seed, 1));
}

} // namespace Quorvane
