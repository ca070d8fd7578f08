/*
 * Checks that metadata given to AssetWriter::setMetadata is found in the written file under the
 * keys FFmpeg reports, for MP4, MOV and M4A. editedAndPreservedItems is the input and
 * kExpectedTags what the probe must find. The ContainerTags tests cover containerTags, which turns
 * WriterMetadataItem lists into key/text pairs. A full creation date beats a bare year in either
 * order and also yields creation_time. Other values become text, and items with no text or no
 * identifier are dropped. Of repeated keys, only the last value survives.
 */
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioEncoderInput.h"
#include "platform/media/MetadataItems.h"
#include "platform/media/VideoEncoderInput.h"

#include "WriterTestMedia.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace platform::media;
using namespace writertest;

namespace
{

namespace id = MetadataIdentifier;

// What the video pipeline hands the writer: items kept from the source's
// tags first, then the user's edits.
std::vector<WriterMetadataItem> editedAndPreservedItems()
{
    // Plain and reverse-dotted keys pass through as given. The common identifiers map to FFmpeg's
    // tag names. Two creation dates come in, the bare year before the full date. Numbers are given
    // as int and double.
    return {
        { QStringLiteral("location"), QStringLiteral("+48.8584+002.2945/") },
        { QStringLiteral("com.apple.quicktime.location.ISO6709"),
            QStringLiteral("+48.8584+002.2945+035.000/") },
        { QStringLiteral("com.apple.quicktime.make"), QStringLiteral("Apple") },
        { QStringLiteral("com.apple.quicktime.model"), QStringLiteral("iPhone 15 Pro") },
        { QStringLiteral("com.apple.quicktime.camera.lens_model"),
            QStringLiteral("iPhone 15 Pro back camera 6.765mm f/1.78") },
        { QStringLiteral("com.apple.quicktime.camera.focal_length.35mm_equivalent"), 24 },
        { QStringLiteral("exposure_time"), 0.008 },
        { id::commonTitle, QStringLiteral("Café ☕ at Dawn") },
        { id::commonArtist, QStringLiteral("The Artist") },
        { id::commonAlbumName, QStringLiteral("The Album") },
        { id::commonSubject, QStringLiteral("Jazz") },
        { id::commonCreator, QStringLiteral("The Composer") },
        { id::commonDescription, QStringLiteral("Shot at dawn.\nSecond line.") },
        { id::commonCreationDate, QStringLiteral("2024") },
        { id::commonCreationDate, QStringLiteral("2024-05-01T12:34:56Z") },
        { id::quorvanePrefix + QStringLiteral("albumArtist"), QStringLiteral("Various Artists") },
        { id::quorvanePrefix + QStringLiteral("trackNumber"), 7 },
    };
}

// Subject, creator and description come back as genre, composer and comment. The numbers read as
// their shortest text, and only the full date survives as date.
const testsupport::Tags kExpectedTags {
    { "location", "+48.8584+002.2945/" },
    { "com.apple.quicktime.location.ISO6709", "+48.8584+002.2945+035.000/" },
    { "com.apple.quicktime.make", "Apple" },
    { "com.apple.quicktime.model", "iPhone 15 Pro" },
    { "com.apple.quicktime.camera.lens_model", "iPhone 15 Pro back camera 6.765mm f/1.78" },
    { "com.apple.quicktime.camera.focal_length.35mm_equivalent", "24" },
    { "exposure_time", "0.008" },
    { "title", "Café ☕ at Dawn" },
    { "artist", "The Artist" },
    { "album", "The Album" },
    { "genre", "Jazz" },
    { "composer", "The Composer" },
    { "comment", "Shot at dawn.\nSecond line." },
    { "date", "2024-05-01T12:34:56Z" },
    { "org.quorvane.albumArtist", "Various Artists" },
    { "org.quorvane.trackNumber", "7" },
};

class AssetWriterMetadata : public ::testing::TestWithParam<AssetFileType>
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

TEST_P(AssetWriterMetadata, EveryItemReadsBackUnderItsKey)
{
    const AssetFileType type = GetParam();
    const QString path = dir.file(QStringLiteral("tagged.") + QLatin1String(muxerName(type)));
    auto writer = AssetWriter::create(path, type);
    AssetWriterInput* input = nullptr;
    // M4A holds audio only, so it gets an audio input with default settings; the other types get a
    // small 64×48 video at 25 fps.
    if (type == AssetFileType::appleM4A) {
        AudioOutputSettings settings;
        input = writer->addInput(settings);
    } else {
        VideoOutputSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.frameDuration = MediaTime(1, 25);
        input = writer->addInput(settings);
    }
    // Metadata is set before startWriting, while the file's header is still to be written.
    writer->setMetadata(editedAndPreservedItems());
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    // One buffer of the input's kind is enough to give the file a track to finish.
    if (input->mediaType() == AssetWriterInput::MediaType::audio) {
        ASSERT_TRUE(input->append(sine(SampleFormat::Float32, 48000, 2, 0, 4800)));
    } else {
        const FramePtr picture = testPattern(64, 48, AV_PIX_FMT_YUV420P, 0);
        ASSERT_TRUE(input->append(videoBuffer(picture, MediaTime::zero(), MediaTime(1, 25))));
    }
    ASSERT_TRUE(writer->finishWriting());

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok());
    // Only the expected keys are checked, so extra tags the muxer adds do not fail the test.
    for (auto expected = kExpectedTags.begin(); expected != kExpectedTags.end(); ++expected)
        EXPECT_EQ(probed.tags.value(expected.key()), expected.value())
            << expected.key().toStdString();
    // creation_time is checked only by prefix, so any fractional seconds or zone suffix the reader
    // adds still passes.
    EXPECT_TRUE(
        probed.tags.value(QStringLiteral("creation_time")).startsWith("2024-05-01T12:34:56"))
        << probed.tags.value(QStringLiteral("creation_time")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(AssetWriter, AssetWriterMetadata,
    ::testing::Values(AssetFileType::mpeg4, AssetFileType::quickTimeMovie, AssetFileType::appleM4A),
    [](const auto& info) { return std::string(muxerName(info.param)); });

TEST(ContainerTags, AFullCreationDateWinsOverAYearInEitherOrder)
{
    const WriterMetadataItem year { id::commonCreationDate, QStringLiteral("2024") };
    const WriterMetadataItem full { id::commonCreationDate, QStringLiteral("2024-05-01T12:34:56Z") };
    const std::vector<ContainerTag> expected { { "date", "2024-05-01T12:34:56Z" },
        { "creation_time", "2024-05-01T12:34:56Z" } };
    EXPECT_EQ(containerTags({ year, full }), expected);
    EXPECT_EQ(containerTags({ full, year }), expected);
    // A bare year is a date but no creation time.
    EXPECT_EQ(containerTags({ year }), (std::vector<ContainerTag> { { "date", "2024" } }));
}

TEST(ContainerTags, ValuesBecomeTextAndThoseWithoutTextAreLeftOut)
{
    // 14:34:56 at an offset of 7200 s (+02:00) is 12:34:56 UTC, the form both expected stamps
    // take.
    const QDateTime may(QDate(2024, 5, 1), QTime(14, 34, 56), QTimeZone(7200));
    const std::vector<ContainerTag> tags = containerTags({
        { QStringLiteral("org.quorvane.writeCount"), 3 },
        { QStringLiteral("org.quorvane.gain"), 0.1 },
        { QStringLiteral("org.quorvane.whole"), 25.0 },
        { QStringLiteral("org.quorvane.flag"), true },
        { QStringLiteral("org.quorvane.stamp"), may },
        { id::commonCreationDate, may },
        { QStringLiteral("org.quorvane.cover"), QByteArray("\x89PNG") },
        { QStringLiteral("org.quorvane.nothing"), QVariant() },
        { QString(), QStringLiteral("no identifier") },
        { id::commonTitle, QStringLiteral("first") },
        { id::commonTitle, QStringLiteral("second") },
    });
    // 25.0 prints as 25 and true as "true". The byte array, the null QVariant and the item with an
    // empty identifier produce nothing. Of the two titles, only "second" remains.
    const std::vector<ContainerTag> expected {
        { "org.quorvane.writeCount", "3" },
        { "org.quorvane.gain", "0.1" },
        { "org.quorvane.whole", "25" },
        { "org.quorvane.flag", "true" },
        { "org.quorvane.stamp", "2024-05-01T12:34:56Z" },
        { "date", "2024-05-01T12:34:56Z" },
        { "creation_time", "2024-05-01T12:34:56Z" },
        { "title", "second" },
    };
    EXPECT_EQ(tags, expected);
}

} // namespace
