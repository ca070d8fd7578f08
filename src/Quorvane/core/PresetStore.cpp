/*
 * Holds this process's preset list in memory, seeded from a fixed table of five video and five
 * audio presets that two local helpers build, each with a fresh random identifier and both date
 * flags off. Adding keeps video presets ahead of audio presets, updating replaces by identifier in
 * place, and deleting removes every match. A factory reset or an add always emits
 * allPresetsChanged, while an update or delete that finds nothing emits no signal.
 */
#include "Quorvane/core/PresetStore.h"

#include <algorithm>

namespace Quorvane
{

namespace
{

// Arguments follow VideoPreset's field order. QUuid::createUuid gives every call a new identifier,
// so two calls to builtInPresets never produce equal presets, since equality compares the id. The
// loudness preset is fixed to EBU R128.
VideoPreset videoPreset(const char* name, VideoFormat container, VideoCodec codec,
    std::optional<VideoResolution> resolution, VideoFrameRate frameRate, int crf,
    AudioCodec audioCodec, std::optional<AudioBitrate> bitrate, SampleRate sampleRate,
    std::optional<BitDepth> bitDepth, InterlacingHandlingMode interlacing, AudioLevelTarget level)
{
    return VideoPreset { QUuid::createUuid(), QString::fromUtf8(name),
        OutputFormat::video(container), codec, resolution, frameRate, crf, audioCodec, bitrate,
        sampleRate, bitDepth, interlacing, level, AudioLevelPreset::ebur128(), false, false };
}

// Audio built-ins carry no loudness target (AudioLevelTarget::none), whatever the preset's codec.
AudioPreset audioPreset(const char* name, AudioFormat container, AudioCodec codec,
    std::optional<AudioBitrate> bitrate, SampleRate sampleRate, std::optional<BitDepth> bitDepth)
{
    return AudioPreset { QUuid::createUuid(), QString::fromUtf8(name),
        OutputFormat::audio(container), codec, bitrate, sampleRate, bitDepth,
        AudioLevelTarget::none(), AudioLevelPreset::ebur128(), false, false };
}

} // namespace

PresetStore::PresetStore(QObject* parent)
    : QObject(parent)
{
    // The signal emitted here fires during construction, before any receiver can be connected.
    loadFactoryPresets();
}

QList<AnyPreset> PresetStore::builtInPresets()
{
    using enum VideoCodec;
    // Here `none` stands for an absent optional: no resolution means the source size, and no
    // bitrate or bit depth leaves that setting unset.
    constexpr auto none = std::nullopt;
    const auto keep = InterlacingHandlingMode::keepOriginal;
    const auto progressive = InterlacingHandlingMode::makeProgressive;
    const auto noLevel = AudioLevelTarget::none();
    // The order, five video then five audio, sets up the video-before-audio layout that addPreset
    // relies on.
    return {
        videoPreset("H.264 Broadcast 25fps", VideoFormat::mov, h264, none, VideoFrameRate::fps25,
            20, AudioCodec::pcm, none, SampleRate::rate48000, BitDepth::depth24, keep,
            AudioLevelTarget::integratedLUFS(-23)),
        videoPreset("ProRes 422 1080p", VideoFormat::mov, prores422, VideoResolution::p1080,
            VideoFrameRate::source, 23, AudioCodec::pcm, none, SampleRate::rate48000,
            BitDepth::depth16, keep, noLevel),
        videoPreset("ProRes 4444 4K Alpha", VideoFormat::mov, prores4444, VideoResolution::p2160,
            VideoFrameRate::source, 18, AudioCodec::pcm, none, SampleRate::rate48000,
            BitDepth::depth24, keep, noLevel),
        videoPreset("H.265 Master 4K", VideoFormat::mp4, h265, VideoResolution::p2160,
            VideoFrameRate::source, 18, AudioCodec::aac, AudioBitrate::kbps256,
            SampleRate::rate48000, none, progressive, noLevel),
        videoPreset("YouTube 1080p", VideoFormat::mp4, h264, VideoResolution::p1080,
            VideoFrameRate::source, 23, AudioCodec::aac, AudioBitrate::kbps192,
            SampleRate::rate44100, none, progressive, noLevel),
        audioPreset("WAV 24/48 (PCM)", AudioFormat::wav, AudioCodec::pcm, none,
            SampleRate::rate48000, BitDepth::depth24),
        audioPreset(
            "ALAC 24/96", AudioFormat::m4a, AudioCodec::alac, none, SampleRate::rate96000, none),
        audioPreset("CAF 24/48 (PCM)", AudioFormat::caf, AudioCodec::pcm, none,
            SampleRate::rate48000, BitDepth::depth24),
        audioPreset("HE-AAC v2 24k/48 (DAB+)", AudioFormat::m4a, AudioCodec::heAacV2,
            AudioBitrate::kbps24, SampleRate::rate48000, none),
        audioPreset("AAC 256k/44.1", AudioFormat::m4a, AudioCodec::aac, AudioBitrate::kbps256,
            SampleRate::rate44100, none),
    };
}

void PresetStore::loadFactoryPresets()
{
    // Old identifiers no longer match anything afterwards, because every preset is rebuilt with a
    // fresh id.
    allPresets_ = builtInPresets();
    emit allPresetsChanged();
}

void PresetStore::addPreset(const AnyPreset& preset)
{
    if (preset.isAudio()) {
        allPresets_.append(preset);
    } else {
        // Example: for [V, V, A, A], the reverse search meets A, A, then V at reverse offset 2.
        // The distance from there to rend is 2, so the insert lands at index 2. With no video
        // preset, lastVideo is rend, the distance is 0, and the insert goes to the front.
        const auto lastVideo = std::find_if(allPresets_.rbegin(), allPresets_.rend(),
            [](const AnyPreset& p) { return p.isVideo(); });
        // Directly after the last video preset; the front when there is none.
        allPresets_.insert(std::distance(lastVideo, allPresets_.rend()), preset);
    }
    emit allPresetsChanged();
}

void PresetStore::updatePreset(const AnyPreset& preset)
{
    const QUuid id = preset.id();
    const auto it = std::find_if(
        allPresets_.begin(), allPresets_.end(), [&id](const AnyPreset& p) { return p.id() == id; });
    // An unknown identifier is ignored without emitting a signal.
    if (it == allPresets_.end())
        return;
    *it = preset;
    emit allPresetsChanged();
}

void PresetStore::deletePreset(const QUuid& id)
{
    // removeIf returns how many presets it removed, so a missing id changes nothing and emits
    // nothing.
    if (allPresets_.removeIf([&id](const AnyPreset& p) { return p.id() == id; }) > 0)
        emit allPresetsChanged();
}

} // namespace Quorvane
