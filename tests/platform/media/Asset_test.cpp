/*
 * Checks what Asset::open reports for media files that the fixture helpers write into a temporary
 * folder: tracks by kind, codec and subtype text, sizes, rates, rotation, field order, enabled
 * flags, metadata, creation date and duration. Each test builds a file from chosen options, opens
 * it, and compares the returned tracks and format descriptions with the values those options
 * imply. The failure tests expect a MediaException whose error carries a domain, a code, a
 * description and the path exactly as given. Unreadable content gives a media-domain format error,
 * while missing or non-regular files give POSIX-domain errors.
 */
#include "platform/media/Asset.h"

#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform::media;
using namespace testsupport;

namespace
{

// One row of the audio probe: the fixture settings, then what the probe should report.
// expectedBitDepth is checked against the track, and bitsPerChannel against the format
// description. AAC expects 0 for both, while FLAC keeps 24 on the track but 0 in the description.
struct AudioCase {
    const char* name;
    AudioContainer container;
    int sampleRate;
    int channels;
    int bitDepth;
    const char* codec;
    const char* subtype;
    int expectedBitDepth;
    int bitsPerChannel;
};

// A value-parameterised fixture, so that each AudioCase runs as its own named test instance.
class AssetAudioProbe : public ::testing::TestWithParam<AudioCase>
{
};

TEST_P(AssetAudioProbe, DescribesTheAudioTrack)
{
    const AudioCase& c = GetParam();
    TempDir dir;
    AudioFixtureOptions options;
    options.container = c.container;
    options.sampleRate = c.sampleRate;
    options.channels = c.channels;
    options.bitDepth = c.bitDepth;
    // Half a second, which the duration check below lets be off by 0.03 s either way.
    options.durationSeconds = 0.5;
    const auto asset = Asset::open(makeAudioFile(dir.file(c.name), options));

    // The fixture writes audio only, so exactly one track is expected and no video track is
    // reported.
    ASSERT_EQ(asset->tracks().size(), 1u);
    EXPECT_TRUE(asset->tracks(TrackKind::Video).empty());
    const AssetTrack track = *asset->firstTrack(TrackKind::Audio);
    EXPECT_EQ(track.codecName, c.codec);
    EXPECT_EQ(track.sampleRate, c.sampleRate);
    EXPECT_EQ(track.channelCount, c.channels);
    EXPECT_EQ(track.bitDepth, c.expectedBitDepth);
    EXPECT_TRUE(track.isEnabled);
    EXPECT_TRUE(track.hasDecoder);
    ASSERT_EQ(track.formatDescriptions.size(), 1u);
    const FormatDescription& description = track.formatDescriptions.front();
    // mediaSubtypeText is four characters; for AAC that means a trailing space, as the "aac " rows
    // show.
    EXPECT_EQ(description.mediaSubtypeText(), c.subtype);
    ASSERT_TRUE(description.audio.has_value());
    EXPECT_EQ(description.audio->sampleRate, c.sampleRate);
    EXPECT_EQ(description.audio->channelsPerFrame, c.channels);
    EXPECT_EQ(description.audio->bitsPerChannel, c.bitsPerChannel);
    EXPECT_NEAR(asset->duration().seconds(), 0.5, 0.03);
    // Track timelines are expected to start at zero in every one of these containers.
    EXPECT_EQ(track.timeRangeStart.seconds(), 0.0);
    EXPECT_TRUE(asset->isReadable());
}

// The name generator drops the first two characters, so "a.wav" gives an instance named wav, and
// likewise aiff, caf, m4a and flac.
INSTANTIATE_TEST_SUITE_P(Containers, AssetAudioProbe,
    ::testing::Values(
        AudioCase { "a.wav", AudioContainer::Wav, 48000, 2, 16, "pcm_s16le", "lpcm", 16, 16 },
        AudioCase { "a.aiff", AudioContainer::Aiff, 44100, 1, 24, "pcm_s24be", "lpcm", 24, 24 },
        AudioCase { "a.caf", AudioContainer::Caf, 22050, 2, 16, "pcm_s16le", "lpcm", 16, 16 },
        AudioCase { "a.m4a", AudioContainer::M4a, 44100, 2, 16, "aac", "aac ", 0, 0 },
        AudioCase { "a.flac", AudioContainer::Flac, 96000, 2, 24, "flac", "flac", 24, 0 }),
    [](const auto& info) { return std::string(info.param.name).substr(2); });

// An embedded cover image in M4A or FLAC must be reported through hasCoverPicture, not as a video
// track, leaving the one audio track.
TEST(Asset, CoverPictureIsNotAVideoTrack)
{
    TempDir dir;
    for (AudioContainer container : { AudioContainer::M4a, AudioContainer::Flac }) {
        AudioFixtureOptions options;
        options.container = container;
        options.coverPicture = true;
        const auto asset = Asset::open(makeAudioFile(dir.file("cover"), options));
        EXPECT_TRUE(asset->hasCoverPicture());
        EXPECT_TRUE(asset->tracks(TrackKind::Video).empty());
        EXPECT_EQ(asset->tracks(TrackKind::Audio).size(), 1u);
    }
}

TEST(Asset, DescribesAVideoWithSound)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.width = 320;
    options.height = 180;
    // 30000/1001 is the NTSC rate of about 29.97 frames per second, which nominalFrameRate must
    // match to within 0.001.
    options.frameRateNumerator = 30000;
    options.frameRateDenominator = 1001;
    options.durationSeconds = 0.5;
    options.withAudio = true;
    options.audioSampleRate = 44100;
    options.audioChannels = 1;
    const auto asset = Asset::open(makeVideoFile(dir.file("v.mp4"), options));

    // The checks below index the tracks directly and rely on video at position 0 and audio at
    // position 1.
    ASSERT_EQ(asset->tracks().size(), 2u);
    const AssetTrack video = asset->tracks()[0];
    const AssetTrack audio = asset->tracks()[1];
    EXPECT_TRUE(video.isVideo());
    EXPECT_TRUE(audio.isAudio());
    EXPECT_EQ(video.codecId, AV_CODEC_ID_H264);
    // H.264 stored in MP4 reports the subtype text avc1.
    EXPECT_EQ(video.formatDescriptions[0].mediaSubtypeText(), "avc1");
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 180);
    EXPECT_EQ(video.formatDescriptions[0].width, 320);
    EXPECT_NEAR(video.nominalFrameRate, 29.97, 0.001);
    EXPECT_EQ(video.rotationDegrees, 0);
    EXPECT_TRUE(video.preferredTransform.isIdentity());
    // The data rate is only required to be positive, since its exact value depends on the
    // encoder's output.
    EXPECT_GT(video.estimatedDataRate, 0);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.channelCount, 1);
    EXPECT_EQ(audio.formatDescriptions[0].mediaSubtypeText(), "aac ");
    // With two streams the duration tolerance is 0.05 s, looser than the audio-only probe.
    EXPECT_NEAR(asset->duration().seconds(), 0.5, 0.05);
}

TEST(Asset, VideoWithoutSoundHasOnlyAVideoTrack)
{
    TempDir dir;
    const auto asset = Asset::open(makeVideoFile(dir.file("silent.mov")));
    EXPECT_EQ(asset->tracks(TrackKind::Video).size(), 1u);
    EXPECT_TRUE(asset->tracks(TrackKind::Audio).empty());
    // A kind with no track gives an empty optional from firstTrack rather than an error.
    EXPECT_FALSE(asset->firstTrack(TrackKind::Audio).has_value());
}

TEST(Asset, RotationComesFromTheDisplayMatrix)
{
    TempDir dir;
    for (int degrees : { 90, 180, 270 }) {
        VideoFixtureOptions options;
        options.rotationDegrees = degrees;
        const auto asset = Asset::open(makeVideoFile(dir.file("r.mp4"), options));
        const AssetTrack video = *asset->firstTrack(TrackKind::Video);
        EXPECT_EQ(video.rotationDegrees, degrees);
        EXPECT_FALSE(video.preferredTransform.isIdentity());
        // Width stays 160 (the fixture's default, since no width is set) even at 90 and 270
        // degrees. Rotation is reported only through rotationDegrees and the non-identity
        // preferredTransform.
        EXPECT_EQ(video.width, 160) << "sizes are those of the stored frames";
    }
}

TEST(Asset, FieldOrderBecomesFormatExtensions)
{
    struct Case {
        FixtureFieldOrder order;
        FieldOrder expected;
        QVariant fieldCount;
        QVariant fieldDetail;
    };
    // Progressive gives a field count of 1 and an empty QVariant for detail, which is what value()
    // returns for a missing key. Top-first gives count 2 with detail 1, and bottom-first count 2
    // with detail 2.
    const Case cases[] = {
        { FixtureFieldOrder::Progressive, FieldOrder::Progressive, 1, {} },
        { FixtureFieldOrder::TopFirst, FieldOrder::TopFirst, 2, 1 },
        { FixtureFieldOrder::BottomFirst, FieldOrder::BottomFirst, 2, 2 },
    };
    TempDir dir;
    for (const Case& c : cases) {
        VideoFixtureOptions options;
        options.container = VideoContainer::Mov;
        options.fieldOrder = c.order;
        const auto asset = Asset::open(makeVideoFile(dir.file("f.mov"), options));
        const AssetTrack video = *asset->firstTrack(TrackKind::Video);
        EXPECT_EQ(video.fieldOrder, c.expected);
        const QVariantMap& extensions = video.formatDescriptions[0].extensions;
        EXPECT_EQ(extensions.value(FormatExtension::fieldCount), c.fieldCount);
        EXPECT_EQ(extensions.value(FormatExtension::fieldDetail), c.fieldDetail);
    }
}

TEST(Asset, SubtypeKeepsTheContainersTagForPictures)
{
    struct Case {
        VideoCodec codec;
        VideoContainer container;
        std::string tag;
        const char* subtype;
    };
    // The first two rows differ only in codecTag, yet they report different subtypes. So the
    // subtype follows the tag stored in the file, not one derived from the codec alone.
    const Case cases[] = {
        { VideoCodec::Hevc, VideoContainer::Mp4, "", "hev1" },
        { VideoCodec::Hevc, VideoContainer::Mp4, "hvc1", "hvc1" },
        { VideoCodec::Mpeg4, VideoContainer::Mp4, "", "mp4v" },
        { VideoCodec::ProRes, VideoContainer::Mov, "", "apch" },
    };
    TempDir dir;
    for (const Case& c : cases) {
        VideoFixtureOptions options;
        options.codec = c.codec;
        options.container = c.container;
        options.codecTag = c.tag;
        options.width = 64;
        options.height = 64;
        options.durationSeconds = 0.2;
        const auto asset = Asset::open(makeVideoFile(dir.file("c.mov"), options));
        EXPECT_EQ(asset->firstTrack(TrackKind::Video)->formatDescriptions[0].mediaSubtypeText(),
            c.subtype);
    }
}

TEST(Asset, TimelineStartsAtZeroForTransportStreams)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.container = VideoContainer::MpegTs;
    // The stream's timestamps begin at 10 s. fileStartTime keeps that offset, while track ranges
    // are measured from it and so lie near zero.
    options.startSeconds = 10.0;
    options.withAudio = true;
    const auto asset = Asset::open(makeVideoFile(dir.file("clip.ts"), options));
    EXPECT_GT(asset->fileStartTime().seconds(), 9.9);
    for (const AssetTrack& track : asset->tracks()) {
        EXPECT_GE(track.timeRangeStart.seconds(), 0.0);
        // Each track may start up to 0.2 s after zero.
        EXPECT_LT(track.timeRangeStart.seconds(), 0.2);
    }
    EXPECT_NEAR(asset->duration().seconds(), 0.4, 0.1);
    // The frame rate is left unset in the options, and 25 frames per second is expected.
    EXPECT_NEAR(asset->firstTrack(TrackKind::Video)->nominalFrameRate, 25.0f, 0.001f);
}

TEST(Asset, DisabledTrackComesFromTheTrackHeaderOnly)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.withAudio = true;
    const QString path = makeVideoFile(dir.file("d.mp4"), options);
    // Clears the enabled flag in the header of track index 1; the expectations below show that
    // this is the audio track.
    setQuickTimeTrackEnabled(path, 1, false);
    const auto asset = Asset::open(path);
    EXPECT_TRUE(asset->firstTrack(TrackKind::Video)->isEnabled);
    EXPECT_FALSE(asset->firstTrack(TrackKind::Audio)->isEnabled);

    // Containers without track headers have every track enabled.
    const auto wav = Asset::open(makeAudioFile(dir.file("e.wav")));
    EXPECT_TRUE(wav->firstTrack(TrackKind::Audio)->isEnabled);
}

TEST(Asset, MetadataUnderCommonKeysAndIdentifiers)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.container = VideoContainer::Mov;
    // The tags combine common keys, a location string, a reverse-DNS key and an ISO creation time.
    // Each is checked below under its common key and identifier.
    options.tags = { { "title", "Holiday" }, { "artist", "Ann" },
        { "location", "+48.8577+002.2950/" }, { "com.apple.quicktime.make", "Acme" },
        { "creation_time", "2024-05-01T12:34:56.000000Z" } };
    const auto asset = Asset::open(makeVideoFile(dir.file("m.mov"), options));

    const auto titles = asset->metadata(CommonKey::title);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].value, "Holiday");
    EXPECT_EQ(asset->metadata(CommonKey::artist).at(0).value, "Ann");
    const auto locations = asset->metadata(CommonKey::location);
    // A location tag must yield a single item under CommonKey::location, identified as
    // udta/location.
    ASSERT_EQ(locations.size(), 1u) << "no second item for the language-tagged copy";
    EXPECT_EQ(locations[0].identifier, "udta/location");
    const auto makes = asset->metadata(CommonKey::make);
    ASSERT_EQ(makes.size(), 1u);
    // The identifier joins a namespace and the key with a slash, while key holds the bare key.
    EXPECT_EQ(makes[0].identifier, "mdta/com.apple.quicktime.make");
    EXPECT_EQ(makes[0].key, "com.apple.quicktime.make");
    // No metadata item may be built from the container's brand entries.
    for (const MetadataItem& item : asset->metadata())
        EXPECT_FALSE(item.key.contains("brand")) << item.key.toStdString();

    const auto date = asset->creationDate();
    ASSERT_TRUE(date.has_value());
    // The creation_time text is parsed as UTC, to the second.
    EXPECT_EQ(*date, QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC));
}

TEST(Asset, AudioTagsAndNoDateWithoutOne)
{
    TempDir dir;
    AudioFixtureOptions options;
    options.container = AudioContainer::M4a;
    options.tags = { { "title", "Song" }, { "album", "Record" }, { "date", "2024" } };
    const auto asset = Asset::open(makeAudioFile(dir.file("t.m4a"), options));
    EXPECT_EQ(asset->metadata(CommonKey::albumName).at(0).value, "Record");
    // In M4A, the title tag is identified under the itsk namespace.
    EXPECT_EQ(asset->metadata(CommonKey::title).at(0).identifier, "itsk/title");
    EXPECT_FALSE(asset->creationDate().has_value()) << "a bare year is no point in time";
}

// Empty, text and random-byte files carrying media extensions must all fail as
// fileFormatNotRecognized in the media domain, not as system errors. Each failure must give back
// the path as passed and a non-empty description.
TEST(Asset, BadInputsAreNotRecognised)
{
    TempDir dir;
    const QString inputs[] = {
        writeTextFile(dir.file("empty.wav"), ""),
        writeTextFile(dir.file("notes.mp4"), "hello, this is no movie\n"),
        writeRandomBytes(dir.file("noise.wav"), 20000),
        writeRandomBytes(dir.file("noise.mp3"), 20000, 7),
        writeRandomBytes(dir.file("noise.m4a"), 20000, 9),
        writeRandomBytes(dir.file("noise.flac"), 20000, 11),
        writeRandomBytes(dir.file("noise.mov"), 20000, 13),
    };
    for (const QString& path : inputs) {
        try {
            // The result is discarded: reaching the next line means open accepted the file, which
            // fails the test.
            Asset::open(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const MediaException& e) {
            EXPECT_EQ(e.error().domain, kMediaErrorDomain) << path.toStdString();
            EXPECT_EQ(e.error().code, MediaErrorCode::fileFormatNotRecognized)
                << path.toStdString();
            EXPECT_EQ(e.error().path, path);
            EXPECT_FALSE(e.error().description.isEmpty());
        }
    }
}

// Opening a named pipe waits for a writer and a device may never end: such
// inputs are refused before anything is opened, with the file's name.
TEST(Asset, InputsThatAreNoRegularFilesAreRefusedAtOnce)
{
    TempDir dir;
    const QString pipe = dir.file("pipe.wav");
    // Creates a FIFO with owner read and write permissions, so that a filesystem entry of that
    // type exists at a .wav name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = dir.file("link.wav");
    // A symbolic link to the pipe. Its description names the link but still says named pipe, so
    // the type is judged after the link is followed.
    ASSERT_TRUE(QFile::link(pipe, link));
    const QString socketPath = dir.file("socket.wav");
    // A Unix socket bound to a path leaves a socket-type entry in the folder.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // The strict less-than check leaves room for the terminating zero, which the zero-initialised
    // address already holds.
    ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        QString path;
        const char* description;
    };
    // The descriptions use only the last name component, so /dev/null appears as "null", while
    // error().path keeps the full path.
    const Case cases[] = {
        { pipe, "The file “pipe.wav” is a named pipe, not a regular file." },
        { link, "The file “link.wav” is a named pipe, not a regular file." },
        { QStringLiteral("/dev/null"), "The file “null” is a device, not a regular file." },
        { socketPath, "The file “socket.wav” is a socket, not a regular file." },
    };
    for (const Case& c : cases) {
        try {
            Asset::open(c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const MediaException& e) {
            // A refusal of a non-regular file uses the POSIX domain with EINVAL, unlike content
            // errors, which use the media domain.
            EXPECT_EQ(e.error().domain, kPosixErrorDomain);
            EXPECT_EQ(e.error().code, EINVAL);
            EXPECT_EQ(e.error().description, QString::fromUtf8(c.description));
            EXPECT_EQ(e.error().path, c.path);
        }
    }
    ::close(listening);
}

TEST(Asset, MissingFileIsASystemError)
{
    TempDir dir;
    try {
        Asset::open(dir.file("nothing-here.wav"));
        ADD_FAILURE() << "opened a missing file";
    } catch (const MediaException& e) {
        EXPECT_EQ(e.error().domain, kPosixErrorDomain);
        // A missing file reports ENOENT from the system, not a format error.
        EXPECT_EQ(e.error().code, ENOENT);
    }
}

TEST(Asset, UnknownCodecIsATrackWithoutDecoder)
{
    TempDir dir;
    // This WAV carries a codec without a decoder. It still yields its track and one format
    // description, but that track has no decoder, and the asset is not readable.
    const auto asset = Asset::open(makeUnknownCodecWav(dir.file("odd.wav")));
    ASSERT_EQ(asset->tracks().size(), 1u);
    EXPECT_FALSE(asset->tracks()[0].hasDecoder);
    EXPECT_FALSE(asset->isReadable());
    EXPECT_EQ(asset->tracks()[0].formatDescriptions.size(), 1u);
}

TEST(Asset, Mp4CutBeforeItsMovieHeaderCannotBeOpened)
{
    // Without fast start the movie header is written last: cutting the file loses it.
    TempDir dir;
    const QString path = makeVideoFile(dir.file("cut.mp4"));
    // Keeps only the first half of the file's bytes.
    truncateFileToFraction(path, 0.5);
    EXPECT_THROW(Asset::open(path), MediaException);
}

} // namespace
