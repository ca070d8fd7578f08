// The pieces the video converter is assembled from: the display matrix it
// carries, the metadata items it hands the writer, the same-file check, the
// source frame duration, the CRF it settles and the video feed's handling of
// undecodable frames and failed readers.
#include "ConversionEngine/SameFile.h"
#include "ConversionEngine/metadata/WriterMetadata.h"
#include "ConversionEngine/video/OutputDisplayMatrix.h"
#include "ConversionEngine/video/SourceTrackFormats.h"
#include "ConversionEngine/video/VideoConversionJob.h"
#include "ConversionEngine/video/VideoFrameFeed.h"
#include "EngineTestSupport.h"
#include "platform/foundation/Console.h"
#include "platform/media/MetadataItems.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>
#include <deque>
#include <limits>
#include <map>

#include <unistd.h>

using namespace ConversionEngine;
using platform::media::AffineTransform;
using platform::media::MediaTime;
using platform::media::SampleBuffer;

namespace
{

// FFmpeg reads the rotation from the fixed-point matrix in degrees counter-clockwise, so a quarter
// turn clockwise comes back as -90.
double rotationOf(const platform::media::DisplayMatrix& matrix)
{
    return av_display_rotation_get(matrix.data());
}

// The expectations index the nine matrix entries in FFmpeg's row order: entries 6 and 7 are the x
// and y translation and entry 8 is the scale. The first two columns are 16.16 fixed point, so
// 65536 stands for 1. The last column is 2.30 fixed point, so 1 << 30 stands for 1.
TEST(OutputDisplayMatrix, KeepsTheSourceTurnWithoutRotatingPixels)
{
    EXPECT_EQ(outputDisplayMatrix(AffineTransform {}, 160, 90), std::nullopt)
        << "a picture shown as stored needs no matrix";

    // A phone's portrait recording: turned a quarter clockwise and moved back
    // to the origin by the stored height.
    const AffineTransform phone { 0, 1, -1, 0, 1080, 0 };
    // The source's translation of 1080 is its stored height. It is replaced by the height of the
    // frame actually written, 720, so the turned picture lands back at the origin of the output:
    // 720 × 65536 = 47185920.
    const auto scaled = outputDisplayMatrix(phone, 1280, 720);
    ASSERT_TRUE(scaled);
    EXPECT_DOUBLE_EQ(rotationOf(*scaled), -90.0);
    EXPECT_EQ((*scaled)[6], 720 * 65536) << "the translation follows the output's own height";
    EXPECT_EQ((*scaled)[7], 0);
    EXPECT_EQ((*scaled)[8], 1 << 30);

    // A turn written without translation stays without one.
    const AffineTransform halfTurn { -1, 0, 0, -1, 0, 0 };
    const auto turned = outputDisplayMatrix(halfTurn, 160, 90);
    ASSERT_TRUE(turned);
    // The absolute value is taken because a half turn can come back as +180 or -180 degrees, and
    // both give the same picture.
    EXPECT_DOUBLE_EQ(std::fabs(rotationOf(*turned)), 180.0);
    EXPECT_EQ((*turned)[6], 0);
    EXPECT_EQ((*turned)[7], 0);

    // Mirroring is carried as it is.
    const AffineTransform mirrored { -1, 0, 0, 1, 160, 0 };
    // The output width equals the source width here, so the mirror's translation of 160 comes
    // through as 160 × 65536.
    const auto flipped = outputDisplayMatrix(mirrored, 160, 90);
    ASSERT_TRUE(flipped);
    EXPECT_EQ((*flipped)[0], -65536);
    EXPECT_EQ((*flipped)[4], 65536);
    EXPECT_EQ((*flipped)[6], 160 * 65536);
}

TEST(WriterMetadata, MapsMeaningsSourceKeysAndKeepsTheYearInTheDateTag)
{
    // The time is in UTC, so the container string expected below ends in Z with no offset.
    const QDateTime created(QDate(2024, 5, 1), QTime(12, 34, 56), QTimeZone::utc());
    // The source list ties each keyspace-qualified identifier to a bare key. This is how
    // "mdta/com.apple.quicktime.make" reaches the writer as just "com.apple.quicktime.make", as
    // the first expected entries show.
    const std::vector<platform::media::MetadataItem> source = {
        { QStringLiteral("mdta"), QStringLiteral("com.apple.quicktime.make"),
            QStringLiteral("mdta/com.apple.quicktime.make"), std::nullopt, QStringLiteral("Acme") },
        { QStringLiteral("udta"), QStringLiteral("location"), QStringLiteral("udta/location"),
            std::nullopt, QStringLiteral("+48.8577+002.2950/") },
    };
    // Items of meaning other are matched by identifier against the source list. Items with a named
    // meaning go to a common identifier. The last identifier has no source entry, so it passes
    // through under its own name.
    const std::vector<OutputMetadataItem> items = {
        { QStringLiteral("mdta/com.apple.quicktime.make"), MetadataMeaning::other,
            QStringLiteral("Acme") },
        { QStringLiteral("udta/location"), MetadataMeaning::other,
            QStringLiteral("+48.8577+002.2950/") },
        { QStringLiteral("title"), MetadataMeaning::title, QStringLiteral("Holiday") },
        { QStringLiteral("artist"), MetadataMeaning::artist, QStringLiteral("Ann") },
        { QStringLiteral("albumName"), MetadataMeaning::albumName, QStringLiteral("Trips") },
        { QStringLiteral("subject"), MetadataMeaning::subject, QStringLiteral("Travel") },
        { QStringLiteral("creator"), MetadataMeaning::creator, QStringLiteral("Bo") },
        { QStringLiteral("description"), MetadataMeaning::description, QStringLiteral("Sunny") },
        { QStringLiteral("creationDate"), MetadataMeaning::creationDate, QStringLiteral("2024") },
        { QStringLiteral("creationTime"), MetadataMeaning::creationTime, created },
        { QStringLiteral("org.quorvane.albumArtist"), MetadataMeaning::other,
            QStringLiteral("Cy") },
    };
    const auto written = writerMetadataItems(items, source);
    using platform::media::WriterMetadataItem;
    namespace Id = platform::media::MetadataIdentifier;
    // Expected entries follow the input one for one, so the comparison also catches reordering,
    // dropping or merging.
    const std::vector<WriterMetadataItem> expected = {
        { QStringLiteral("com.apple.quicktime.make"), QStringLiteral("Acme") },
        { QStringLiteral("location"), QStringLiteral("+48.8577+002.2950/") },
        { Id::commonTitle, QStringLiteral("Holiday") },
        { Id::commonArtist, QStringLiteral("Ann") },
        { Id::commonAlbumName, QStringLiteral("Trips") },
        { Id::commonSubject, QStringLiteral("Travel") },
        { Id::commonCreator, QStringLiteral("Bo") },
        { Id::commonDescription, QStringLiteral("Sunny") },
        { Id::commonCreationDate, QStringLiteral("2024") },
        { QStringLiteral("creation_time"), created },
        { QStringLiteral("org.quorvane.albumArtist"), QStringLiteral("Cy") },
    };
    EXPECT_EQ(written, expected);

    // What the container gets: the year stays the date, the full date is the
    // creation time.
    std::map<QString, QString> tags;
    // The tags are gathered into a map so that each key can be checked directly; a repeated key
    // keeps its last value.
    for (const auto& tag : platform::media::containerTags(written))
        tags[tag.key] = tag.value;
    // The "2024" creation date becomes the date tag, and the QDateTime becomes an ISO 8601
    // creation_time. Description lands in comment and subject in genre.
    EXPECT_EQ(tags[QStringLiteral("date")], QStringLiteral("2024"));
    EXPECT_EQ(tags[QStringLiteral("creation_time")], QStringLiteral("2024-05-01T12:34:56Z"));
    EXPECT_EQ(tags[QStringLiteral("comment")], QStringLiteral("Sunny"));
    EXPECT_EQ(tags[QStringLiteral("genre")], QStringLiteral("Travel"));
}

TEST(SameFile, RecognisesOneFileUnderEveryName)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("clip.mp4"));
    const QString other = dir.file(QStringLiteral("other.mp4"));
    for (const QString& path : { file, other }) {
        QFile created(path);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
        created.write("x");
    }
    const QString symlink = dir.file(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(file, symlink));
    const QString hardLink = dir.file(QStringLiteral("hard.mp4"));
    // POSIX link makes a second directory entry for the same file and returns 0 on success.
    ASSERT_EQ(
        ::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLink).constData()), 0);

    EXPECT_TRUE(isSameFile(file, file));
    // This path differs as a string because of its "." component, yet it names the same file.
    EXPECT_TRUE(isSameFile(file, dir.path() + QStringLiteral("/./clip.mp4")));
    EXPECT_TRUE(isSameFile(file, symlink));
    EXPECT_TRUE(isSameFile(file, hardLink));
    EXPECT_FALSE(isSameFile(file, other));
    EXPECT_FALSE(isSameFile(file, dir.file(QStringLiteral("missing.mp4"))));
    // Equal strings still do not count as the same file when nothing exists at the path, so the
    // check goes by the file and not by the text.
    EXPECT_FALSE(isSameFile(dir.file(QStringLiteral("a.mp4")), dir.file(QStringLiteral("a.mp4"))))
        << "a path that does not exist names no file";
}

TEST(SourceFrameDuration, ListedRatesAreExactOthersOnA90kHzClock)
{
    // Floats near the listed rates map to exact rationals. The 12.5 fps rate is not listed, so it
    // goes on a 90 kHz clock: 90000 / 12.5 = 7200 ticks.
    EXPECT_EQ(sourceFrameDuration(30000.0f / 1001.0f), MediaTime(1001, 30000));
    EXPECT_EQ(sourceFrameDuration(25.0f), MediaTime(1, 25));
    EXPECT_EQ(sourceFrameDuration(24000.0f / 1001.0f), MediaTime(1001, 24000));
    EXPECT_EQ(sourceFrameDuration(12.5f), MediaTime(7200, 90000));
    // Zero and NaN rates have no frame duration and give an invalid MediaTime.
    EXPECT_FALSE(sourceFrameDuration(0.0f).isValid());
    EXPECT_FALSE(sourceFrameDuration(std::numeric_limits<float>::quiet_NaN()).isValid());
}

TEST(SettleCrf, ConstantQualityKeepsItsValueOtherModesUse23)
{
    // The capture collects output from both constant-mode calls; only the CRF 40 announcement is
    // looked for.
    platform::foundation::Console::Capture console;
    EXPECT_EQ(settleCrf(QualityMode::constant(40)), 40);
    // A CRF of 0 is kept as 0 and is not taken as unset and replaced by 23.
    EXPECT_EQ(settleCrf(QualityMode::constant(0)), 0);
    EXPECT_TRUE(
        console.contains(QStringLiteral("🎯 Starting conversion with AssetWriter (CRF 40)")));
    for (const QualityMode& mode :
        { QualityMode::averageBitrate(5000), QualityMode::variableBitrate(2500, 10000),
            QualityMode::twoPassVBR(5000, 2500, 10000) }) {
        // The capture is cleared for each mode, so each mode must print its own warning rather
        // than pass on an earlier one.
        console.clear();
        EXPECT_EQ(settleCrf(mode), 23);
        EXPECT_TRUE(console.contains(QStringLiteral(
            "⚠️ Non-CRF mode requested - defaulting to AssetWriter with CRF 23")));
    }
}

// A reader that hands out a scripted list: a time is a frame, an invalid
// time an undecodable packet; then it ends with the given status.
class ScriptedReader : public platform::media::SampleBufferReader
{
public:
    // The script is copied into a deque so that copyNextSampleBuffer can pop from its front.
    ScriptedReader(std::vector<MediaTime> script, platform::media::AssetReaderStatus end)
        : script_(script.begin(), script.end())
        , end_(end)
    {
        // One 16×16 YUV420P picture with allocated planes is made once. Every valid sample hands
        // out this same frame, and only the time differs.
        picture_.reset(av_frame_alloc());
        picture_->format = AV_PIX_FMT_YUV420P;
        picture_->width = 16;
        picture_->height = 16;
        EXPECT_EQ(av_frame_get_buffer(picture_.get(), 0), 0);
    }

    std::optional<SampleBuffer> copyNextSampleBuffer() override
    {
        // The status stays Reading while the script lasts. It switches to the end status only on
        // the first call after the last entry, which also returns no sample.
        if (script_.empty()) {
            status_ = end_;
            return std::nullopt;
        }
        const MediaTime time = script_.front();
        script_.pop_front();
        // An invalid time yields an invalid sample buffer, which the feed has to treat as an
        // undecodable packet.
        if (!time.isValid())
            return SampleBuffer::invalid(time);
        return SampleBuffer::video(picture_.get(), time, MediaTime(1, 25));
    }
    platform::media::AssetReaderStatus status() const override { return status_; }
    // An error exists only once the status is Failed. Its text differs from the ConversionError
    // the feed is expected to throw.
    std::optional<platform::media::MediaError> error() const override
    {
        if (status_ != platform::media::AssetReaderStatus::Failed)
            return std::nullopt;
        return platform::media::MediaError { platform::media::kMediaErrorDomain,
            platform::media::MediaErrorCode::invalidSourceMedia,
            QStringLiteral("The file ends before the end of its media data."), std::nullopt };
    }

private:
    std::deque<MediaTime> script_;
    platform::media::AssetReaderStatus end_;
    platform::media::AssetReaderStatus status_ = platform::media::AssetReaderStatus::Reading;
    platform::media::FramePtr picture_;
};

// peek returns null once the feed is exhausted, and pop moves past the frame just recorded.
// Anything the feed throws propagates to the caller.
std::vector<double> drain(VideoFrameFeed& feed)
{
    std::vector<double> times;
    while (const VideoFrameFeed::Frame* frame = feed.peek()) {
        times.push_back(frame->time.seconds());
        feed.pop();
    }
    return times;
}

// This schedule keeps the source rate with no target frame duration. Its end of 4/25 matches a
// four-entry script of 1/25 s frames.
VideoFrameFeed::Converter keepingSourceRate()
{
    return VideoFrameFeed::Converter(
        FrameRateSchedule(FrameRateMode::keepSource, MediaTime::invalid(), MediaTime(4, 25)));
}

TEST(VideoFrameFeed, DropsAnUndecodableFrameAndGoesOn)
{
    platform::foundation::Console::Capture console;
    ScriptedReader reader(
        { MediaTime(0, 25), MediaTime(1, 25), MediaTime::invalid(), MediaTime(3, 25) },
        platform::media::AssetReaderStatus::Completed);
    VideoFrameFeed feed(reader, keepingSourceRate());
    // The invalid third entry is dropped, and the frame at 3/25 = 0.12 s keeps its own time with
    // no renumbering. samplesRead still counts all four reads, the bad one included.
    EXPECT_EQ(drain(feed), (std::vector<double> { 0.0, 0.04, 0.12 }));
    EXPECT_EQ(feed.samplesRead(), 4);
    // Samples are counted from 1 in the warning, so the third scripted entry is "#3".
    EXPECT_TRUE(
        console.contains(QStringLiteral("⚠️ Failed to get pixel buffer from sample #3")));
}

TEST(VideoFrameFeed, AReaderThatEndsFailedFailsTheConversion)
{
    ScriptedReader reader(
        { MediaTime(0, 25), MediaTime(1, 25) }, platform::media::AssetReaderStatus::Failed);
    VideoFrameFeed feed(reader, keepingSourceRate());
    try {
        // Both frames come out first; the failure surfaces only when the reader reports its Failed
        // end.
        drain(feed);
        FAIL() << "a truncated source must not end like a complete one";
    } catch (const ConversionError& error) {
        // The thrown error carries the converter's own text, not the reader's MediaError message.
        EXPECT_EQ(
            error, ConversionError::invalidFileStructure(QStringLiteral("Invalid source media")));
    }
}

TEST(VideoFrameFeed, UpsamplingHoldsTheLastFrameToItsEnd)
{
    // 25 fps to 50 fps: the first frame at its own time, then the grid from
    // the second; the last frame is repeated up to its end at 0.12 s.
    ScriptedReader reader({ MediaTime(0, 25), MediaTime(1, 25), MediaTime(2, 25) },
        platform::media::AssetReaderStatus::Completed);
    VideoFrameFeed feed(reader,
        VideoFrameFeed::Converter(
            FrameRateSchedule(FrameRateMode::upsampling, MediaTime(1, 50), MediaTime(3, 25))));
    // The grid step is 1/50 = 0.02 s from the second frame's 0.04. At 0.06 the frame from 0.04 is
    // still showing. The points 0.08 and 0.10 both show the third frame, and the last of them runs
    // to 0.12.
    const std::vector<double> times = drain(feed);
    const std::vector<double> expected { 0.0, 0.04, 0.06, 0.08, 0.10 };
    ASSERT_EQ(times.size(), expected.size());
    // The check is approximate because seconds() turns rational times such as 3/50 into doubles.
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-9) << "frame " << i;
}

} // namespace
