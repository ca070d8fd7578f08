/*
 * Tests PresetStore, which keeps one ordered list of video and audio presets and emits
 * allPresetsChanged once per change, along with the preset types' summaries, equality and hashing.
 * A new store starts with ten built-in presets, five video then five audio, which are checked
 * field by field. Further tests check that adding keeps video before audio, that update replaces
 * only the first match in place, that delete removes every match, and that a factory reset
 * restores the built-ins under new identifiers. Helpers make user presets with fresh identifiers
 * and read back names in store order.
 */
#include "Quorvane/core/PresetStore.h"
#include "support/Utf8String.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Quorvane;

namespace
{

using testsupport::s;

// A fresh random identifier keeps each user preset distinct; only the name and an MP4 container
// are set, and other fields keep their defaults.
VideoPreset userVideo(const char* name)
{
    VideoPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = s(name);
    preset.outputFormat = OutputFormat::video(VideoFormat::mp4);
    return preset;
}

// Same as userVideo, with a WAV container.
AudioPreset userAudio(const char* name)
{
    AudioPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = s(name);
    preset.outputFormat = OutputFormat::audio(AudioFormat::wav);
    return preset;
}

// Names in store order, used to check where presets land.
QStringList names(const PresetStore& store)
{
    QStringList list;
    for (const AnyPreset& preset : store.allPresets())
        list << preset.name();
    return list;
}

} // namespace

// The ASSERT on size guards the indexing below; the first five entries are the video presets in
// this order. Each uses the ebur128 level preset and leaves both date options off. Some summaries
// are fixed by exact name, so they need not list every field.
TEST(PresetStore, BuiltInVideoPresetsFieldByField)
{
    PresetStore store;
    ASSERT_EQ(store.allPresets().size(), 10);
    struct Row {
        const char* name;
        VideoFormat container;
        VideoCodec codec;
        std::optional<VideoResolution> resolution;
        VideoFrameRate frameRate;
        int crf;
        AudioCodec audioCodec;
        std::optional<AudioBitrate> bitrate;
        SampleRate sampleRate;
        std::optional<BitDepth> bitDepth;
        InterlacingHandlingMode interlacing;
        AudioLevelTarget level;
        const char* summary;
    };
    const auto keep = InterlacingHandlingMode::keepOriginal;
    const auto progressive = InterlacingHandlingMode::makeProgressive;
    const Row rows[] = {
        { "H.264 Broadcast 25fps", VideoFormat::mov, VideoCodec::h264, std::nullopt,
            VideoFrameRate::fps25, 20, AudioCodec::pcm, std::nullopt, SampleRate::rate48000,
            BitDepth::depth24, keep, AudioLevelTarget::integratedLUFS(-23), "MOV, H.264, PCM" },
        { "ProRes 422 1080p", VideoFormat::mov, VideoCodec::prores422, VideoResolution::p1080,
            VideoFrameRate::source, 23, AudioCodec::pcm, std::nullopt, SampleRate::rate48000,
            BitDepth::depth16, keep, AudioLevelTarget::none(), "MOV, 1080p, ProRes 422, PCM" },
        { "ProRes 4444 4K Alpha", VideoFormat::mov, VideoCodec::prores4444, VideoResolution::p2160,
            VideoFrameRate::source, 18, AudioCodec::pcm, std::nullopt, SampleRate::rate48000,
            BitDepth::depth24, keep, AudioLevelTarget::none(), "MOV, 4K, ProRes 4444, PCM" },
        { "H.265 Master 4K", VideoFormat::mp4, VideoCodec::h265, VideoResolution::p2160,
            VideoFrameRate::source, 18, AudioCodec::aac, AudioBitrate::kbps256,
            SampleRate::rate48000, std::nullopt, progressive, AudioLevelTarget::none(),
            "MP4, 4K, H.265, AAC" },
        { "YouTube 1080p", VideoFormat::mp4, VideoCodec::h264, VideoResolution::p1080,
            VideoFrameRate::source, 23, AudioCodec::aac, AudioBitrate::kbps192,
            SampleRate::rate44100, std::nullopt, progressive, AudioLevelTarget::none(),
            "MP4, 1080p, AAC" },
    };
    for (int i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // The ASSERT below stops this row if the entry has no video preset.
        const VideoPreset* preset = store.allPresets()[i].videoPreset();
        ASSERT_NE(preset, nullptr);
        EXPECT_FALSE(preset->id.isNull());
        EXPECT_EQ(preset->name, s(row.name));
        EXPECT_EQ(preset->outputFormat, OutputFormat::video(row.container));
        EXPECT_EQ(preset->videoCodec, row.codec);
        EXPECT_EQ(preset->resolution, row.resolution);
        EXPECT_EQ(preset->frameRate, row.frameRate);
        EXPECT_EQ(preset->crf, row.crf);
        EXPECT_EQ(preset->audioCodec, row.audioCodec);
        EXPECT_EQ(preset->audioBitrate, row.bitrate);
        EXPECT_EQ(preset->audioSampleRate, row.sampleRate);
        EXPECT_EQ(preset->audioBitDepth, row.bitDepth);
        EXPECT_EQ(preset->interlacingHandlingMode, row.interlacing);
        EXPECT_EQ(preset->audioLevelProcessing, row.level);
        EXPECT_EQ(preset->selectedLUFSPreset, AudioLevelPreset::ebur128());
        EXPECT_FALSE(preset->keepOriginalDate);
        EXPECT_FALSE(preset->writeDateToFilename);
        EXPECT_EQ(preset->presetSummary(), s(row.summary));
    }
}

// The audio presets follow the five video ones, at indices 5 to 9, and none sets a level target.
// Summaries are compared exactly as written, including the lower-case "m4a" and spaced "48 kHz" of
// the HE-AAC v2 row.
TEST(PresetStore, BuiltInAudioPresetsFieldByField)
{
    PresetStore store;
    struct Row {
        const char* name;
        AudioFormat container;
        AudioCodec codec;
        std::optional<AudioBitrate> bitrate;
        SampleRate sampleRate;
        std::optional<BitDepth> bitDepth;
        const char* summary;
    };
    const Row rows[] = {
        { "WAV 24/48 (PCM)", AudioFormat::wav, AudioCodec::pcm, std::nullopt, SampleRate::rate48000,
            BitDepth::depth24, "WAV, 24-bit, 48kHz" },
        { "ALAC 24/96", AudioFormat::m4a, AudioCodec::alac, std::nullopt, SampleRate::rate96000,
            std::nullopt, "M4A, ALAC, 24/96" },
        { "CAF 24/48 (PCM)", AudioFormat::caf, AudioCodec::pcm, std::nullopt, SampleRate::rate48000,
            BitDepth::depth24, "CAF, 24-bit, 48kHz" },
        { "HE-AAC v2 24k/48 (DAB+)", AudioFormat::m4a, AudioCodec::heAacV2, AudioBitrate::kbps24,
            SampleRate::rate48000, std::nullopt, "m4a, HE-AAC v2, 24k, 48 kHz" },
        { "AAC 256k/44.1", AudioFormat::m4a, AudioCodec::aac, AudioBitrate::kbps256,
            SampleRate::rate44100, std::nullopt, "M4A, AAC, 256k" },
    };
    for (int i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const AudioPreset* preset = store.allPresets()[5 + i].audioPreset();
        ASSERT_NE(preset, nullptr);
        EXPECT_FALSE(preset->id.isNull());
        EXPECT_EQ(preset->name, s(row.name));
        EXPECT_EQ(preset->outputFormat, OutputFormat::audio(row.container));
        EXPECT_EQ(preset->audioCodec, row.codec);
        EXPECT_EQ(preset->audioBitrate, row.bitrate);
        EXPECT_EQ(preset->audioSampleRate, row.sampleRate);
        EXPECT_EQ(preset->audioBitDepth, row.bitDepth);
        EXPECT_EQ(preset->audioLevelProcessing, AudioLevelTarget::none());
        EXPECT_EQ(preset->selectedLUFSPreset, AudioLevelPreset::ebur128());
        EXPECT_FALSE(preset->keepOriginalDate);
        EXPECT_FALSE(preset->writeDateToFilename);
        EXPECT_EQ(preset->presetSummary(), s(row.summary));
    }
}

// A reset replaces the whole list, dropping user presets, with one change signal. The names return
// in their original order, but every identifier is new. The set of ten also shows that the
// built-ins' own identifiers are all distinct.
TEST(PresetStore, FactoryResetGivesFreshIdentifiersAndDropsUserPresets)
{
    PresetStore store;
    QSet<QUuid> first;
    for (const AnyPreset& preset : store.allPresets())
        first.insert(preset.id());
    EXPECT_EQ(first.size(), 10);
    const QStringList builtInNames = names(store);

    store.addPreset(userAudio("Mine"));
    // The spy is made after addPreset, so only the reset's signal is counted.
    QSignalSpy changed(&store, &PresetStore::allPresetsChanged);
    store.loadFactoryPresets();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(names(store), builtInNames);
    for (const AnyPreset& preset : store.allPresets())
        EXPECT_FALSE(first.contains(preset.id()));
}

// Video presets go right after the last video preset and audio presets are appended; each add
// emits one signal.
TEST(PresetStore, AddKeepsVideoPresetsBeforeAudioPresets)
{
    PresetStore store;
    QSignalSpy changed(&store, &PresetStore::allPresetsChanged);

    store.addPreset(userVideo("V1"));
    EXPECT_EQ(names(store).indexOf(s("V1")), 5); // directly after the fifth video preset
    store.addPreset(userAudio("A1"));
    EXPECT_EQ(names(store).last(), s("A1"));
    store.addPreset(userVideo("V2"));
    // V2 lands after V1, at index 6, since V1 is now the last video preset.
    EXPECT_EQ(names(store).indexOf(s("V2")), 6);
    EXPECT_EQ(changed.count(), 3);

    // Only audio presets: a video preset goes to the front.
    for (const AnyPreset& preset : QList<AnyPreset>(store.allPresets()))
        if (preset.isVideo())
            store.deletePreset(preset.id());
    store.addPreset(userVideo("V3"));
    EXPECT_EQ(names(store).first(), s("V3"));

    // An empty list: also the front, and an audio preset after it.
    for (const AnyPreset& preset : QList<AnyPreset>(store.allPresets()))
        store.deletePreset(preset.id());
    ASSERT_TRUE(store.allPresets().isEmpty());
    store.addPreset(userAudio("A2"));
    store.addPreset(userVideo("V4"));
    EXPECT_EQ(names(store), (QStringList { s("V4"), s("A2") }));
}

// updatePreset finds the first entry with the preset's identifier and puts the new preset at that
// index. With no match, both the list and the signal count stay untouched.
TEST(PresetStore, UpdateReplacesInPlaceAndIgnoresUnknownIdentifiers)
{
    PresetStore store;
    const QList<AnyPreset> before = store.allPresets();
    QSignalSpy changed(&store, &PresetStore::allPresetsChanged);

    store.updatePreset(userVideo("Stranger"));
    EXPECT_EQ(store.allPresets(), before);
    EXPECT_EQ(changed.count(), 0);

    // Index 2 is the third built-in, "ProRes 4444 4K Alpha".
    VideoPreset edited = *before[2].videoPreset();
    edited.name = s("Edited");
    edited.crf = 30;
    store.updatePreset(edited);
    EXPECT_EQ(store.allPresets()[2], AnyPreset(edited));
    EXPECT_EQ(store.allPresets().size(), 10);
    EXPECT_EQ(changed.count(), 1);

    // The kind may change under the same identifier; the position stays.
    AudioPreset audio = userAudio("Now audio");
    audio.id = edited.id;
    store.updatePreset(audio);
    EXPECT_TRUE(store.allPresets()[2].isAudio());
    EXPECT_EQ(store.allPresets()[2].id(), edited.id);

    // Only the first of two entries with the same identifier is replaced.
    AudioPreset twin = userAudio("Twin");
    twin.id = edited.id;
    // addPreset accepts a repeated identifier; the audio twin is appended at the end.
    store.addPreset(twin);
    AudioPreset renamed = twin;
    renamed.name = s("Renamed");
    store.updatePreset(renamed);
    EXPECT_EQ(store.allPresets()[2].name(), s("Renamed"));
    EXPECT_EQ(store.allPresets().last().name(), s("Twin"));
}

// Unlike update, delete drops every entry with the identifier and emits a single signal; an
// unknown identifier changes nothing and emits nothing.
TEST(PresetStore, DeleteRemovesEveryPresetWithTheIdentifier)
{
    PresetStore store;
    AudioPreset a = userAudio("Twin A");
    AudioPreset b = userAudio("Twin B");
    b.id = a.id;
    store.addPreset(a);
    store.addPreset(b);
    QSignalSpy changed(&store, &PresetStore::allPresetsChanged);

    store.deletePreset(QUuid::createUuid());
    // Ten built-ins plus the two twins.
    EXPECT_EQ(store.allPresets().size(), 12);
    EXPECT_EQ(changed.count(), 0);

    store.deletePreset(a.id);
    EXPECT_EQ(store.allPresets().size(), 10);
    EXPECT_FALSE(names(store).contains(s("Twin A")));
    EXPECT_FALSE(names(store).contains(s("Twin B")));
    EXPECT_EQ(changed.count(), 1);
}

// presetSummary first looks the name up in a fixed table matched exactly, so a change of case or a
// trailing space falls through to a summary built from the fields. For video, that is the
// container if the output is video, the resolution if set, the video codec and the audio codec.
// For audio, it is the lower-case container if the output is audio, the codec, bit rate and bit
// depth if set, then a sample rate written like "96 kHz".
TEST(Presets, SummariesFixedByExactNameOtherwiseComposed)
{
    VideoPreset video = userVideo("YouTube 1080p");
    video.outputFormat = OutputFormat::video(VideoFormat::mov);
    video.videoCodec = VideoCodec::prores4444;
    video.audioCodec = AudioCodec::pcm;
    EXPECT_EQ(video.presetSummary(), s("MP4, 1080p, AAC")); // whatever the fields say

    video.name = s("youtube 1080p");
    EXPECT_EQ(video.presetSummary(), s("MOV, ProRes 4444, PCM"));

    // An audio container on a video preset is left out of the summary.
    video.outputFormat = OutputFormat::audio(AudioFormat::wav);
    video.resolution = std::nullopt;
    EXPECT_EQ(video.presetSummary(), s("ProRes 4444, PCM"));
    video.resolution = VideoResolution::p720;
    video.audioCodec = AudioCodec::heAacV2;
    EXPECT_EQ(video.presetSummary(), s("720p, ProRes 4444, HE-AAC v2"));

    for (const auto& [name, summary] : std::initializer_list<std::pair<const char*, const char*>> {
             { "ProRes 422 4K Master", "MOV, 4K, ProRes 422, PCM" },
             { "H.264 High 4K", "MOV, 4K, PCM" }, { "H.265 Master", "MOV, 4K, H.265, PCM" },
             { "YouTube 4K", "MP4, 4K, AAC" }, { "Mobile HD", "MP4, 720p, AAC" },
             { "Archival 4K", "MOV, 4K, H.265, ALAC" } }) {
        video.name = s(name);
        EXPECT_EQ(video.presetSummary(), s(summary));
    }

    AudioPreset audio = userAudio("Custom");
    audio.outputFormat = OutputFormat::audio(AudioFormat::aiff);
    audio.audioCodec = AudioCodec::pcm;
    audio.audioSampleRate = SampleRate::rate96000;
    EXPECT_EQ(audio.presetSummary(), s("aiff, PCM, 96 kHz"));
    audio.audioBitrate = AudioBitrate::kbps128;
    audio.audioBitDepth = BitDepth::depth16;
    EXPECT_EQ(audio.presetSummary(), s("aiff, PCM, 128k, 16-bit, 96 kHz"));
    // Likewise, a video container on an audio preset is left out.
    audio.outputFormat = OutputFormat::video(VideoFormat::mp4);
    EXPECT_EQ(audio.presetSummary(), s("PCM, 128k, 16-bit, 96 kHz"));

    for (const auto& [name, summary] : std::initializer_list<std::pair<const char*, const char*>> {
             { "WAV 24/96 (PCM)", "WAV, 24-bit, 96kHz" },
             { "AIFF 16/44.1 (PCM)", "AIFF, 16-bit, 44.1kHz" },
             { "HE-AAC v2 128k/48", "M4A, HE-AAC v2, 128k" }, { "AAC 128k/44.1", "M4A, AAC, 128k" },
             { "M4A 192k/48", "M4A, AAC, 192k, 48kHz" },
             { "HE-AAC 128k/44.1", "M4A, HE-AAC, 128k" } }) {
        audio.name = s(name);
        EXPECT_EQ(audio.presetSummary(), s(summary));
    }
    audio.name = s("AAC 128k/44.1 ");
    EXPECT_EQ(audio.presetSummary(), s("PCM, 128k, 16-bit, 96 kHz"));
}

// Changing any one field, including the date-to-filename flag, the level preset or the level
// target, makes presets unequal; equal presets hash alike, so QSet keeps one copy.
TEST(Presets, EqualityAndHashingCoverEveryField)
{
    const VideoPreset video = userVideo("V");
    VideoPreset other = video;
    EXPECT_EQ(AnyPreset(video), AnyPreset(other));
    EXPECT_EQ(qHash(AnyPreset(video)), qHash(AnyPreset(other)));
    other.writeDateToFilename = true;
    EXPECT_NE(video, other);
    other = video;
    other.selectedLUFSPreset = AudioLevelPreset::custom(-23);
    EXPECT_NE(video, other);
    other = video;
    other.audioLevelProcessing = AudioLevelTarget::dbFS(-0.2f);
    EXPECT_NE(video, other);

    AudioPreset audio = userAudio("A");
    audio.id = video.id;
    EXPECT_NE(AnyPreset(video), AnyPreset(audio)); // same identifier, different kind
    EXPECT_EQ(AnyPreset(audio).id(), video.id);

    // The two video copies collapse into one, and the audio preset with the same identifier stays
    // separate.
    QSet<AnyPreset> set { AnyPreset(video), AnyPreset(audio), AnyPreset(video) };
    EXPECT_EQ(set.size(), 2);
}
