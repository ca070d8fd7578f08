/*
 * Exercises MediaFile from creation to analysis, plus the interlacing detection rules and the
 * automatic deinterlacing choice. fromPath records the name, lower-cased extension, media type,
 * size and a non-null id, and leaves stream data and duration unset. analyze then fills the stream
 * list, duration, resolution, frame rate and bitrate from real files that the test fixtures
 * generate in a temporary directory. The interlacing tests build tracks by hand and capture the
 * console, because the lines each rule prints show which rule decided. The last test pins the
 * texts shown to people: byte counts, positional durations, media type names and icons, and error
 * descriptions.
 */
#include "ConversionEngine/errors/MediaFileError.h"
#include "ConversionEngine/source/InterlaceDetection.h"
#include "ConversionEngine/source/MediaFile.h"

#include "platform/foundation/Console.h"

#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace ConversionEngine;
using platform::foundation::Console;
using platform::media::AssetTrack;
using platform::media::FormatDescription;
using platform::media::TrackKind;
using namespace testsupport;

namespace
{

TEST(MediaFile, FromPathTakesTheKindFromTheExtension)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* extension;
        MediaType type;
    };
    // Only the extension decides the kind: mov is video, flac is audio and mxf is unknown. A name
    // with no dot gives an empty extension and unknown, and the upper-case "MOV" is lowered to
    // "mov".
    for (const Case& c : { Case { "clip.MOV", "mov", MediaType::video },
             Case { "song.flac", "flac", MediaType::audio },
             Case { "tape.mxf", "mxf", MediaType::unknown },
             Case { "noext", "", MediaType::unknown } }) {
        // Each file holds the single byte "x", so fileSize is 1 and fromPath does not reject it as
        // empty.
        const QString path = writeTextFile(dir.file(c.name), "x");
        const MediaFile file = MediaFile::fromPath(path);
        EXPECT_EQ(file.fileExtension, c.extension) << c.name;
        EXPECT_EQ(file.mediaType, c.type) << c.name;
        EXPECT_EQ(file.name, c.name);
        EXPECT_EQ(file.fileSize, 1);
        // Before analyze the optional stream list and duration are unset, which tells an
        // unanalysed file apart from one found to have no video.
        EXPECT_FALSE(file.videoStreams.has_value());
        EXPECT_FALSE(file.duration.has_value());
        EXPECT_FALSE(file.id.isNull());
    }
    // nameWithoutExtension drops the extension even in its original upper case.
    EXPECT_EQ(MediaFile::fromPath(dir.file("clip.MOV")).nameWithoutExtension(), "clip");
}

TEST(MediaFile, FromPathFailsForEmptyAndMissingFiles)
{
    TempDir dir;
    // Each try expects a throw. If none comes, ADD_FAILURE records it, and an exception of any
    // other type escapes and fails the test.
    try {
        // A zero-length file throws MediaFileError with kind emptyFile.
        MediaFile::fromPath(writeTextFile(dir.file("empty.wav"), ""));
        ADD_FAILURE() << "an empty file was accepted";
    } catch (const MediaFileError& error) {
        EXPECT_EQ(error.kind(), MediaFileError::Kind::emptyFile);
        EXPECT_EQ(error.errorDescription(), "File is empty or cannot be read");
    }
    try {
        // A missing file throws a different type, a platform MediaException carrying the POSIX
        // domain and ENOENT, so callers of fromPath must handle both.
        MediaFile::fromPath(dir.file("missing.wav"));
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const platform::media::MediaException& error) {
        EXPECT_EQ(error.error().domain, platform::media::kPosixErrorDomain);
        EXPECT_EQ(error.error().code, ENOENT);
    }
}

TEST(MediaFile, AnalysingAnAudioFile)
{
    TempDir dir;
    // The fixture is uncompressed 16-bit stereo at 48 kHz, half a second long.
    AudioFixtureOptions options;
    options.sampleRate = 48000;
    options.channels = 2;
    options.bitDepth = 16;
    options.durationSeconds = 0.5;
    const MediaFile file = MediaFile::fromPath(makeAudioFile(dir.file("tone.wav"), options));
    // analyze returns a new MediaFile that keeps the id of the one passed in.
    const MediaFile analysed = MediaFile::analyze(file);

    EXPECT_EQ(analysed.id, file.id);
    EXPECT_EQ(analysed.mediaType, MediaType::audio);
    // An audio-only file gets a video stream list that is present but empty. It also gets no
    // resolution, frame rate or file-level bitrate.
    ASSERT_TRUE(analysed.videoStreams.has_value());
    EXPECT_TRUE(analysed.videoStreams->empty());
    EXPECT_FALSE(analysed.resolution.has_value());
    EXPECT_FALSE(analysed.frameRate.has_value());
    EXPECT_FALSE(analysed.bitrate.has_value());
    ASSERT_TRUE(analysed.duration.has_value());
    EXPECT_NEAR(*analysed.duration, 0.5, 0.001);
    // Half a second shows as 0:00:01, so the duration text does not truncate to whole seconds.
    EXPECT_EQ(analysed.formattedDuration(), "0:00:01");
    const AudioStream stream = *analysed.primaryAudioStream();
    EXPECT_EQ(stream.codec, "PCM");
    EXPECT_EQ(stream.sampleRate, 48000);
    EXPECT_EQ(stream.channels, 2);
    EXPECT_EQ(stream.bitDepth, 16);
    // The expected PCM bitrate is sample rate × channels × bit depth: 48000 × 2 × 16 = 1,536,000
    // bits per second.
    EXPECT_EQ(stream.bitrate, 48000 * 2 * 16);
}

TEST(MediaFile, CompressedAudioHasNoBitDepthAndNoBitrate)
{
    TempDir dir;
    struct Case {
        const char* name;
        bool alac;
        const char* codec;
    };
    // AAC and ALAC in m4a both report bit depth 0 and no stream bitrate, unlike PCM.
    for (const Case& c : { Case { "aac.m4a", false, "AAC" }, Case { "alac.m4a", true, "ALAC" } }) {
        AudioFixtureOptions options;
        options.container = AudioContainer::M4a;
        options.alac = c.alac;
        const MediaFile analysed
            = MediaFile::analyze(MediaFile::fromPath(makeAudioFile(dir.file(c.name), options)));
        const AudioStream stream = *analysed.primaryAudioStream();
        EXPECT_EQ(stream.codec, c.codec);
        EXPECT_EQ(stream.bitDepth, 0);
        EXPECT_FALSE(stream.bitrate.has_value());
    }
}

TEST(MediaFile, AnalysingAVideoNamesItsCodecFromTheSubtype)
{
    TempDir dir;
    struct Case {
        VideoCodec codec;
        VideoContainer container;
        std::string tag;
        const char* name;
    };
    // The codec name follows the track's subtype tag. HEVC tagged hvc1 is named H.265, but HEVC
    // with the fixture's default hev1 tag gives Unknown, and so does ProRes.
    const Case cases[] = {
        { VideoCodec::H264, VideoContainer::Mp4, "", "H.264" },
        { VideoCodec::Hevc, VideoContainer::Mp4, "", "Unknown" }, // 'hev1'
        { VideoCodec::Hevc, VideoContainer::Mp4, "hvc1", "H.265" },
        { VideoCodec::Mpeg4, VideoContainer::Mp4, "", "MPEG-4" },
        { VideoCodec::ProRes, VideoContainer::Mov, "", "Unknown" },
    };
    for (const Case& c : cases) {
        VideoFixtureOptions options;
        options.codec = c.codec;
        options.container = c.container;
        options.codecTag = c.tag;
        options.width = 64;
        options.height = 48;
        options.durationSeconds = 0.2;
        options.withAudio = true;
        const MediaFile analysed
            = MediaFile::analyze(MediaFile::fromPath(makeVideoFile(dir.file("clip.mov"), options)));
        EXPECT_EQ(analysed.mediaType, MediaType::video);
        ASSERT_TRUE(analysed.hasVideoStreams());
        const VideoStream stream = *analysed.primaryVideoStream();
        EXPECT_EQ(stream.codec, c.name);
        // At 64 × 48 the aspect ratio is 64/48 ≈ 1.333. The file-level resolution, frame rate and
        // bitrate must equal those of the video stream.
        EXPECT_EQ(stream.resolution, QSizeF(64, 48));
        EXPECT_DOUBLE_EQ(stream.aspectRatio, 64.0 / 48.0);
        EXPECT_EQ(analysed.resolution, QSizeF(64, 48));
        // 25 fps is expected even though the options set no rate.
        EXPECT_EQ(analysed.frameRate, 25.0);
        EXPECT_EQ(analysed.bitrate, stream.bitrate);
        EXPECT_GT(stream.bitrate, 0);
        EXPECT_EQ(analysed.primaryAudioStream()->codec, "AAC");
    }
}

TEST(MediaFile, FieldOrderOfGeneratedInterlacedVideo)
{
    TempDir dir;
    struct Case {
        FixtureFieldOrder order;
        bool interlaced;
        std::optional<FieldDominance> dominance;
        const char* line;
    };
    // Progressive output reports dominance progressive, not an empty value. Both field orders
    // print the same FieldCount 2 line, so only the dominance tells them apart.
    const Case cases[] = {
        { FixtureFieldOrder::Progressive, false, FieldDominance::progressive,
            "✅ FieldCount: 1 → progressive" },
        { FixtureFieldOrder::TopFirst, true, FieldDominance::topFieldFirst,
            "✅ FieldCount: 2 → interlaced" },
        { FixtureFieldOrder::BottomFirst, true, FieldDominance::bottomFieldFirst,
            "✅ FieldCount: 2 → interlaced" },
    };
    for (const Case& c : cases) {
        VideoFixtureOptions options;
        options.container = VideoContainer::Mov;
        options.fieldOrder = c.order; // 160 × 120 at 25 fps: the SD rule would say interlaced
        // Capture records console lines while in scope, so each case sees only its own analysis
        // output.
        Console::Capture console;
        const MediaFile analysed
            = MediaFile::analyze(MediaFile::fromPath(makeVideoFile(dir.file("clip.mov"), options)));
        const VideoStream stream = *analysed.primaryVideoStream();
        EXPECT_EQ(stream.isInterlaced, c.interlaced);
        EXPECT_EQ(stream.fieldDominance, c.dominance);
        EXPECT_TRUE(console.contains(c.line)) << console.lines().join('\n').toStdString();
    }
}

// Builds a video track and one format description with the same size, attaching the given
// extension keys to the description only.
AssetTrack videoTrack(int width, int height, float frameRate, QVariantMap extensions = {})
{
    AssetTrack track;
    track.kind = TrackKind::Video;
    track.width = width;
    track.height = height;
    track.nominalFrameRate = frameRate;
    FormatDescription description;
    description.width = width;
    description.height = height;
    description.extensions = std::move(extensions);
    track.formatDescriptions.push_back(description);
    return track;
}

TEST(InterlaceDetection, RulesInOrderWithTheirConsoleLines)
{
    struct Case {
        const char* what;
        AssetTrack track;
        const char* fileName;
        bool interlaced;
        QStringList lines;
    };
    // Rules run in order, and the expected list is the whole console output. An explicit
    // IsInterlaced flag decides first, beating FieldCount 2 and "interlaced" in the name.
    // CVFieldCount comes next, ahead of FieldCount. Then the file name is checked, and it is
    // logged lower-cased. Last comes the SD heuristic: 720 × 576 at 25 is interlaced, but 720 ×
    // 480 at 24 and 1920 × 1080 at 29.97 are not. A key of another type, such as the string "2",
    // counts as absent.
    const Case cases[] = {
        { "SD at 25 fps", videoTrack(720, 576, 25), "clip.mov", true,
            { "🎯 Detected SD interlaced content (legacy heuristic)",
                "🎯 Heuristic interlacing detection result: true" } },
        { "the name is tested first", videoTrack(720, 576, 25), "Match_50i.mov", true,
            { "🎯 Filename explicitly indicates interlaced: match_50i.mov",
                "🎯 Heuristic interlacing detection result: true" } },
        { "HD at 29.97 fps", videoTrack(1920, 1080, 29.97f), "clip.mov", false,
            { "🎯 Heuristic interlacing detection result: false" } },
        { "HD named 1080i", videoTrack(1920, 1080, 29.97f), "news_1080i.mov", true,
            { "🎯 Filename explicitly indicates interlaced: news_1080i.mov",
                "🎯 Heuristic interlacing detection result: true" } },
        { "SD at 24 fps", videoTrack(720, 480, 24), "clip.mov", false,
            { "🎯 Heuristic interlacing detection result: false" } },
        { "explicit flag wins",
            videoTrack(720, 576, 25, { { "IsInterlaced", false }, { "FieldCount", 2 } }),
            "clip_interlaced.mov", false, { "✅ Found explicit interlaced flag: false" } },
        { "CVFieldCount before FieldCount",
            videoTrack(1920, 1080, 25, { { "CVFieldCount", 2 }, { "FieldCount", 1 } }), "a.mov",
            true, { "✅ CVFieldCount: 2 → interlaced" } },
        { "FieldCount", videoTrack(720, 576, 25, { { "FieldCount", 1 } }), "a.mov", false,
            { "✅ FieldCount: 1 → progressive" } },
        { "a key of another type counts as absent",
            videoTrack(
                1920, 1080, 50, { { "FieldCount", QStringLiteral("2") }, { "IsInterlaced", 1 } }),
            "a.mov", false, { "🎯 Heuristic interlacing detection result: false" } },
    };
    for (const Case& c : cases) {
        Console::Capture console;
        // The track's only format description is passed with it, as the helper always adds exactly
        // one.
        EXPECT_EQ(
            detectInterlacing(c.track, c.track.formatDescriptions[0], c.fileName), c.interlaced)
            << c.what;
        // The lines are compared as a whole list, so extra, missing or reordered lines fail.
        EXPECT_EQ(console.lines(), c.lines) << c.what;
    }
}

TEST(InterlaceDetection, FieldDominanceFromDetailCountOrDetection)
{
    struct Case {
        const char* what;
        QVariantMap extensions;
        std::optional<FieldDominance> expected;
    };
    // FieldDetail decides first: 1 is top field first, 2 is bottom field first even with
    // FieldCount 2, and any other value is progressive. Without it, FieldCount 1 is progressive, 2
    // is top field first and 3 gives no answer. Otherwise the result follows interlacing
    // detection: CVFieldCount 2 gives top field first, and an HD 29.97 track with no keys is
    // progressive.
    const Case cases[] = {
        { "detail 1", { { "FieldDetail", 1 } }, FieldDominance::topFieldFirst },
        { "detail 2", { { "FieldDetail", 2 }, { "FieldCount", 2 } },
            FieldDominance::bottomFieldFirst },
        { "other detail", { { "FieldDetail", 9 } }, FieldDominance::progressive },
        { "count 1", { { "FieldCount", 1 } }, FieldDominance::progressive },
        { "count 2", { { "FieldCount", 2 } }, FieldDominance::topFieldFirst },
        { "count 3", { { "FieldCount", 3 } }, std::nullopt },
        { "CVFieldCount alone: detection again", { { "CVFieldCount", 2 } },
            FieldDominance::topFieldFirst },
        { "nothing, HD: progressive", {}, FieldDominance::progressive },
    };
    for (const Case& c : cases) {
        const AssetTrack track = videoTrack(1920, 1080, 29.97f, c.extensions);
        EXPECT_EQ(detectFieldDominance(track, track.formatDescriptions[0], "a.mov"), c.expected)
            << c.what;
    }
}

// Sets only size, rate, interlacing and dominance on the stream; every other field keeps its
// default.
VideoStream stream(double width, double height, double frameRate, bool interlaced,
    std::optional<FieldDominance> dominance = std::nullopt)
{
    VideoStream s;
    s.resolution = QSizeF(width, height);
    s.frameRate = frameRate;
    s.isInterlaced = interlaced;
    s.fieldDominance = dominance;
    return s;
}

TEST(AutomaticDeinterlacing, MethodBySizeThenRate)
{
    // For interlaced input, 1920 × 1080 at 50 gets w3fdif, 1280 × 720 at 59.94 gets bwdif, and 720
    // × 576 at 25 gets yadif. The stream's dominance is copied, and an unset one stays unset.
    EXPECT_EQ(
        automaticDeinterlacingSettings(stream(1920, 1080, 50, true, FieldDominance::topFieldFirst)),
        (DeinterlacingSettings {
            true, DeinterlacingMethod::w3fdif, FieldDominance::topFieldFirst, true }));
    EXPECT_EQ(automaticDeinterlacingSettings(stream(1280, 720, 59.94, true)),
        (DeinterlacingSettings { true, DeinterlacingMethod::bwdif, std::nullopt, true }));
    EXPECT_EQ(automaticDeinterlacingSettings(
                  stream(720, 576, 25, true, FieldDominance::bottomFieldFirst)),
        (DeinterlacingSettings {
            true, DeinterlacingMethod::yadif, FieldDominance::bottomFieldFirst, true }));
    // A progressive stream gives a false first flag with yadif, and its progressive dominance
    // becomes empty.
    EXPECT_EQ(
        automaticDeinterlacingSettings(stream(1920, 1080, 50, false, FieldDominance::progressive)),
        (DeinterlacingSettings { false, DeinterlacingMethod::yadif, std::nullopt, true }));
}

TEST(MediaFile, TextsShownToPeople)
{
    struct Case {
        int64_t bytes;
        const char* text;
    };
    // Sizes use 1000-based units: 1499 bytes is 1 KB, 999999 rounds up to 1 MB, 1234567 is 1.2 MB
    // and 3456789012 is 3.46 GB. 0 prints as Zero KB, and 1 uses the singular byte.
    for (const Case& c : { Case { 0, "Zero KB" }, Case { 1, "1 byte" }, Case { 532, "532 bytes" },
             Case { 1000, "1 KB" }, Case { 1499, "1 KB" }, Case { 999999, "1 MB" },
             Case { 1234567, "1.2 MB" }, Case { 2000000, "2 MB" }, Case { 3456789012, "3.46 GB" } })
        EXPECT_EQ(formatByteCount(c.bytes), c.text) << c.bytes;

    // Positional durations print as h:mm:ss. 3725.4 s is 1 h 2 min 5.4 s and shows 1:02:05, and
    // NaN gives no text.
    EXPECT_EQ(formatPositionalDuration(65), "0:01:05");
    EXPECT_EQ(formatPositionalDuration(3725.4), "1:02:05");
    EXPECT_FALSE(formatPositionalDuration(std::nan("")).has_value());
    // A default MediaFile has no duration, so it also has no duration text.
    MediaFile file;
    EXPECT_FALSE(file.formattedDuration().has_value());
    EXPECT_EQ(displayName(MediaType::video), "Video");
    EXPECT_EQ(iconName(MediaType::audio), "music.note");
    EXPECT_EQ(iconName(MediaType::unknown), "questionmark.circle");
    // MediaType raw values are capitalised, so lower-case "audio" does not parse.
    EXPECT_EQ(fromRawValue<MediaType>("Audio"), MediaType::audio);
    EXPECT_FALSE(fromRawValue<MediaType>("audio").has_value());
    EXPECT_EQ(MediaFileError(MediaFileError::Kind::unsupportedFormat).errorDescription(),
        "Unsupported media format");
}

} // namespace
