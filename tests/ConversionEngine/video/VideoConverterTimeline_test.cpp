// Real recordings on the timeline: sound with dropouts stays where the source
// placed it, and transport streams joined end to end play through.

#include "AudioConverterTestSupport.h"
#include "VideoConverterTestSupport.h"
#include "platform/foundation/Console.h"
#include "support/RecordingFixtures.h"

#include <QFile>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace videotest;
using testsupport::RecordingOptions;
using testsupport::RecordingSound;
using testsupport::VideoContainer;

constexpr double beepSeconds = 6.0;

// A quiet tone throughout and a loud 1 kHz beep at 6 s; the picture is dark
// but for a white frame at 6 s, so the beep's frame can be found in the output.
RecordingOptions beepRecording(VideoContainer container, double holeFrom, double holeTo)
{
    RecordingOptions options;
    options.container = container;
    options.durationSeconds = 8.0;
    options.sound = RecordingSound::Aac;
    options.signal = [](double t) {
        if (t >= beepSeconds && t < beepSeconds + 0.2)
            return 0.7 * std::sin(2 * M_PI * 1000 * t);
        return 0.1 * std::sin(2 * M_PI * 220 * t);
    };
    options.draw = [](AVFrame* frame, int index) {
        const bool white = index == int(beepSeconds * 25);
        testsupport::fillPicture(frame, white ? 235 : 40, 128, 128);
    };
    options.soundDropouts = { { holeFrom, holeTo } };
    return options;
}

// The first time (seconds from the stream's first sample) the sound is louder than the tone.
double beepOnset(const testsupport::DecodedAudio& audio, double after)
{
    for (int64_t i = std::llround(after * audio.sampleRate); i < audio.frames(); ++i)
        if (std::fabs(audio.samples[size_t(i * audio.channels)]) > 0.4)
            return double(i) / audio.sampleRate;
    return -1;
}

double rmsBetween(const testsupport::DecodedAudio& audio, double from, double to)
{
    double sum = 0;
    int64_t count = 0;
    for (int64_t i = std::llround(from * audio.sampleRate);
         i < std::min<int64_t>(audio.frames(), std::llround(to * audio.sampleRate)); ++i, ++count)
        sum += double(audio.samples[size_t(i * audio.channels)])
            * audio.samples[size_t(i * audio.channels)];
    return count ? std::sqrt(sum / double(count)) : -1;
}

// The time of the white frame, relative to the first picture.
double whiteFrameTime(const testsupport::DecodedVideo& video)
{
    for (size_t i = 0; i < video.frameCount(); ++i)
        if (video.meanLuma[i] > 150)
            return video.timestamps[i] - video.timestamps.front();
    return -1;
}

TEST_F(VideoConverterTest, SoundWithADropoutKeepsItsHoleAsSilenceAndStaysInSync)
{
    struct Case {
        const char* name;
        VideoContainer container;
        double holeFrom;
        double holeTo;
    };
    const Case cases[] = {
        { "mp4 with a 2 s hole", VideoContainer::Mp4, 3.0, 5.0 },
        { "transport stream with a 1 s dropout", VideoContainer::MpegTs, 4.0, 5.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = testsupport::makeRecording(
            dir.file(QStringLiteral("hole.") + (c.container == VideoContainer::Mp4 ? "mp4" : "ts")),
            beepRecording(c.container, c.holeFrom, c.holeTo));
        const QString output = dir.file(QStringLiteral("hole-out.mp4"));
        ASSERT_EQ(convert(input, output), nullptr);

        const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
        const testsupport::DecodedAudio audio = testsupport::decodeAudio(output);
        ASSERT_TRUE(video.ok() && audio.ok());
        const double soundSeconds = double(audio.frames()) / audio.sampleRate;
        const double pictureSeconds = double(video.frameCount()) / 25.0;
        EXPECT_NEAR(soundSeconds, pictureSeconds, 0.1);
        EXPECT_LT(rmsBetween(audio, c.holeFrom + 0.1, c.holeTo - 0.1), 0.005);
        EXPECT_GT(rmsBetween(audio, c.holeTo + 0.1, beepSeconds - 0.1), 0.05);
        // One AAC packet (21 ms) of slack, and the encoder's own delay.
        EXPECT_NEAR(beepOnset(audio, c.holeTo), whiteFrameTime(video), 0.03);
    }
}

TEST_F(VideoConverterTest, AudioOnlyOutputsKeepADropoutAsSilence)
{
    const QString input = testsupport::makeRecording(
        dir.file(QStringLiteral("hole.mp4")), beepRecording(VideoContainer::Mp4, 3.0, 5.0));
    const QString output = dir.file(QStringLiteral("hole.wav"));
    AudioConverter audioConverter;
    ASSERT_EQ(audiotest::convert(audioConverter, input, output, AudioFormat::wav,
                  audiotest::settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16)),
        nullptr);

    const testsupport::DecodedAudio audio = testsupport::decodeAudio(output);
    ASSERT_TRUE(audio.ok());
    EXPECT_NEAR(double(audio.frames()) / audio.sampleRate, 8.0, 0.05);
    EXPECT_LT(rmsBetween(audio, 3.1, 4.9), 0.005);
    EXPECT_NEAR(beepOnset(audio, 5.0), beepSeconds, 0.03);
}

// A tone throughout, from an MP4 recording of the given length whose sound
// may have holes and breaks in its clock.
RecordingOptions toneRecording(double seconds, int frameRate)
{
    RecordingOptions options;
    options.width = 64;
    options.height = 48;
    options.frameRate = frameRate;
    options.durationSeconds = seconds;
    options.sound = RecordingSound::Aac;
    options.signal = [](double t) { return 0.2 * std::sin(2 * M_PI * 330 * t); };
    return options;
}

TEST_F(VideoConverterTest, SoundAloneCarriesOnAfterAnHourLongJumpInItsClock)
{
    RecordingOptions options = toneRecording(4.0, 5);
    options.soundJumps = { { 2.0, 3600.0 } };
    const QString input = testsupport::makeRecording(dir.file(QStringLiteral("jump.mp4")), options);
    const QString output = dir.file(QStringLiteral("jump.wav"));
    AudioConverter audioConverter;
    platform::foundation::Console::Capture console;
    ASSERT_EQ(audiotest::convert(audioConverter, input, output, AudioFormat::wav,
                  audiotest::settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16)),
        nullptr);

    const testsupport::DecodedAudio audio = testsupport::decodeAudio(output);
    ASSERT_TRUE(audio.ok());
    // Seconds, not an hour: the sound goes on where the jump was.
    EXPECT_NEAR(double(audio.frames()) / audio.sampleRate, 4.0, 0.05);
    EXPECT_GT(rmsBetween(audio, 1.9, 2.1), 0.1);
    EXPECT_GT(rmsBetween(audio, 2.1, 3.9), 0.1);
    bool announced = false;
    for (const QString& line : console.lines())
        announced = announced
            || line.startsWith(QStringLiteral("⚠️ Sound timestamps jump forward by 3600"));
    EXPECT_TRUE(announced) << console.lines().join('\n').toStdString();
}

// Beside a picture a hole in the sound stays silence, so that what follows
// is heard with its picture; past the picture's end nothing is filled.
TEST_F(VideoConverterTest, SoundBesideAPictureKeepsItsHolesUpToThePictureEnd)
{
    {
        SCOPED_TRACE("a 30 s dropout");
        constexpr int fps = 5;
        constexpr double beep = 34.0;
        RecordingOptions options = toneRecording(36.0, fps);
        options.signal = [](double t) {
            if (t >= beep && t < beep + 0.2)
                return 0.7 * std::sin(2 * M_PI * 1000 * t);
            return 0.1 * std::sin(2 * M_PI * 220 * t);
        };
        options.draw = [](AVFrame* frame, int index) {
            testsupport::fillPicture(frame, index == int(beep * fps) ? 235 : 40, 128, 128);
        };
        options.soundDropouts = { { 3.0, 33.0 } };
        const QString input
            = testsupport::makeRecording(dir.file(QStringLiteral("dropout.mp4")), options);
        const QString output = dir.file(QStringLiteral("dropout-out.mp4"));
        ASSERT_EQ(convert(input, output), nullptr);

        const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
        const testsupport::DecodedAudio audio = testsupport::decodeAudio(output);
        ASSERT_TRUE(video.ok() && audio.ok());
        EXPECT_NEAR(double(audio.frames()) / audio.sampleRate, 36.0, 0.1);
        EXPECT_LT(rmsBetween(audio, 3.1, 32.9), 0.005);
        EXPECT_NEAR(beepOnset(audio, 33.0), whiteFrameTime(video), 0.03);
    }
    {
        SCOPED_TRACE("an hour-long jump");
        RecordingOptions options = toneRecording(10.0, 5);
        options.soundJumps = { { 2.0, 3600.0 } };
        const QString input
            = testsupport::makeRecording(dir.file(QStringLiteral("jump.mp4")), options);
        const QString output = dir.file(QStringLiteral("jump-out.mp4"));
        platform::foundation::Console::Capture console;
        ASSERT_EQ(convert(input, output), nullptr);

        const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
        const testsupport::DecodedAudio audio = testsupport::decodeAudio(output);
        ASSERT_TRUE(video.ok() && audio.ok());
        EXPECT_EQ(video.frameCount(), 50u);
        // 2 s of sound, silence to the picture's end at 10 s, then the 8 s
        // after the jump.
        EXPECT_NEAR(double(audio.frames()) / audio.sampleRate, 18.0, 0.1);
        EXPECT_GT(rmsBetween(audio, 0.1, 1.9), 0.1);
        EXPECT_LT(rmsBetween(audio, 2.1, 9.9), 0.005);
        EXPECT_GT(rmsBetween(audio, 10.1, 17.9), 0.1);
        bool announced = false;
        for (const QString& line : console.lines())
            announced = announced || line.startsWith(QStringLiteral("⚠️ Sound resumes"));
        EXPECT_TRUE(announced) << console.lines().join('\n').toStdString();
    }
}

// Clicks and white frames at whole seconds from the picture's start, where
// every output rate tested has a frame, over a quiet tone whose length shows
// how much of the sound was kept.
constexpr double markSeconds[] = { 1.0, 2.0, 3.0 };
constexpr double markedSeconds = 4.0;

RecordingOptions markedRecording(VideoContainer container, double start, double pictureDelay)
{
    RecordingOptions options;
    options.container = container;
    options.width = 64;
    options.height = 48;
    options.durationSeconds = markedSeconds;
    options.startSeconds = start;
    options.pictureDelaySeconds = pictureDelay;
    options.sound = RecordingSound::Aac;
    options.signal = [](double t) {
        for (const double mark : markSeconds)
            if (t >= mark && t < mark + 0.05)
                return 0.7 * std::sin(2 * M_PI * 1000 * t);
        return 0.1 * std::sin(2 * M_PI * 220 * t);
    };
    options.draw = [](AVFrame* frame, int index) {
        bool white = false;
        for (const double mark : markSeconds)
            white = white || index == int(mark * 25);
        testsupport::fillPicture(frame, white ? 235 : 40, 128, 128);
    };
    return options;
}

// The times of the first frame of each run of white frames, relative to the first picture.
std::vector<double> whiteFrameOnsets(const testsupport::DecodedVideo& video)
{
    std::vector<double> onsets;
    bool previousWhite = false;
    for (size_t i = 0; i < video.frameCount(); ++i) {
        const bool white = video.meanLuma[i] > 150;
        if (white && !previousWhite)
            onsets.push_back(video.timestamps[i] - video.timestamps.front());
        previousWhite = white;
    }
    return onsets;
}

// Recordings that do not start at zero keep their sound in place at every
// output rate. A transport stream's picture that starts a little after its
// sound (here 24 ms, behind the sound's 21 ms of encoder delay as well) lies
// between two points of a grid laid from zero: it must not be moved to the
// next one, nor take the sound before that point along.
TEST_F(VideoConverterTest, SoundKeepsItsPlaceAtEveryFrameRateWhateverTheStart)
{
    struct Start {
        const char* name;
        VideoContainer container;
        double startSeconds;
        double pictureDelaySeconds;
    };
    const Start starts[] = {
        { "mp4 from 0", VideoContainer::Mp4, 0.0, 0.0 },
        { "mp4 from 0.5 s", VideoContainer::Mp4, 0.5, 0.0 },
        { "transport stream from 1.4 s", VideoContainer::MpegTs, 0.0, 0.0 },
        { "transport stream, picture 24 ms behind its sound", VideoContainer::MpegTs, 0.0, 0.024 },
    };
    const VideoFrameRate rates[] = { VideoFrameRate::source, VideoFrameRate::fps50,
        VideoFrameRate::fps25, VideoFrameRate::fps24 };
    // One AAC packet.
    const double packetSeconds = 1024.0 / 48000.0;

    for (const Start& start : starts) {
        const QString input = testsupport::makeRecording(
            dir.file(QStringLiteral("marked.")
                + (start.container == VideoContainer::Mp4 ? "mp4" : "ts")),
            markedRecording(start.container, start.startSeconds, start.pictureDelaySeconds));
        for (const VideoFrameRate rate : rates) {
            SCOPED_TRACE(std::string(start.name) + " at " + rawValue(rate).toStdString());
            const QString output = dir.file(QStringLiteral("marked-out.mp4"));
            QFile::remove(output);
            ASSERT_EQ(convert(input, output,
                          videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt, rate)),
                nullptr);

            const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
            const testsupport::DecodedAudio audio = testsupport::decodeAudio(output);
            ASSERT_TRUE(video.ok() && audio.ok());
            const std::vector<double> flashes = whiteFrameOnsets(video);
            ASSERT_EQ(flashes.size(), std::size(markSeconds));
            for (size_t i = 0; i < flashes.size(); ++i) {
                EXPECT_NEAR(flashes[i], markSeconds[i], 0.002) << "flash " << i;
                EXPECT_NEAR(beepOnset(audio, markSeconds[i] - 0.5), flashes[i], packetSeconds)
                    << "click " << i;
            }
            // The sound from the picture's start to its end, the first of it included.
            EXPECT_NEAR(double(audio.frames()) / audio.sampleRate, markedSeconds, packetSeconds);
        }
    }
}

TEST_F(VideoConverterTest, JoinedTransportStreamsPlayThroughWithTheirSound)
{
    RecordingOptions options;
    options.container = VideoContainer::MpegTs;
    options.durationSeconds = 5.0;
    options.sound = RecordingSound::Aac;
    options.signal = [](double t) { return 0.2 * std::sin(2 * M_PI * 330 * t); };
    const QString part = testsupport::makeRecording(dir.file(QStringLiteral("part.ts")), options);
    const QString input = testsupport::joinFiles(dir.file(QStringLiteral("joined.ts")), part, part);
    const QString output = dir.file(QStringLiteral("joined.mp4"));
    ASSERT_EQ(convert(input, output), nullptr);

    const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
    const testsupport::DecodedAudio audio = testsupport::decodeAudio(output);
    ASSERT_TRUE(video.ok() && audio.ok());
    EXPECT_NEAR(double(video.frameCount()), 250.0, 2.0);
    EXPECT_NEAR(video.timestamps.back() - video.timestamps.front(), 9.96, 0.05);
    EXPECT_NEAR(double(audio.frames()) / audio.sampleRate, 10.0, 0.1);
    // No hole where the recordings meet.
    EXPECT_GT(rmsBetween(audio, 4.8, 5.2), 0.1);
}

// Where joined recordings restart their clock, the console says so, as it
// does for a break in a sound's clock: back to the start, or an hour on. It
// names the place in the recording (after the 1 s first part), not the
// clock's time there: the first part's clock starts at 1.4 s and more.
TEST_F(VideoConverterTest, JoinedTransportStreamsSayWhereTheClockJumps)
{
    testsupport::VideoFixtureOptions options;
    options.container = VideoContainer::MpegTs;
    options.durationSeconds = 1.0;
    options.withAudio = true;
    options.startSeconds = 1.4;
    const QString first = testsupport::makeVideoFile(dir.file(QStringLiteral("a.ts")), options);
    options.startSeconds = 3600.0;
    const QString later = testsupport::makeVideoFile(dir.file(QStringLiteral("b.ts")), options);
    struct Case {
        const char* name;
        QString second;
        QString direction;
    };
    const Case cases[] = {
        { "the same recording again", first, QStringLiteral("back") },
        { "one an hour later", later, QStringLiteral("forward") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input
            = testsupport::joinFiles(dir.file(QStringLiteral("joined.ts")), first, c.second);
        platform::foundation::Console::Capture console;
        ASSERT_EQ(convert(input, dir.file(QStringLiteral("joined.mp4"))), nullptr);
        const QString prefix
            = QStringLiteral("⚠️ Timestamps jump ") + c.direction + QStringLiteral(" by ");
        bool announced = false;
        for (const QString& line : console.lines())
            announced = announced
                || (line.startsWith(prefix)
                    && line.endsWith(QStringLiteral(
                        " after 1.0 s: the joined recording carries on without a gap")));
        EXPECT_TRUE(announced) << console.lines().join('\n').toStdString();
        const testsupport::DecodedVideo video
            = testsupport::decodeVideo(dir.file(QStringLiteral("joined.mp4")));
        ASSERT_TRUE(video.ok());
        EXPECT_NEAR(video.timestamps.back() - video.timestamps.front(), 1.96, 0.1);
    }
}

} // namespace

TEST_F(VideoConverterTest, JoinedTransportStreamsKeepTheirLengthAtAChosenFrameRate)
{
    RecordingOptions options;
    options.container = VideoContainer::MpegTs;
    options.durationSeconds = 3.0;
    options.sound = RecordingSound::Aac;
    const QString part = testsupport::makeRecording(dir.file(QStringLiteral("part.ts")), options);
    const QString input = testsupport::joinFiles(dir.file(QStringLiteral("joined.ts")), part, part);
    for (const VideoFrameRate rate : { VideoFrameRate::fps24, VideoFrameRate::fps50 }) {
        SCOPED_TRACE(rawValue(rate).toStdString());
        const QString output = dir.file(QStringLiteral("joined-%1.mp4").arg(rawValue(rate)));
        ASSERT_EQ(convert(input, output,
                      videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt, rate)),
            nullptr);
        const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
        ASSERT_TRUE(video.ok());
        EXPECT_NEAR(video.timestamps.back() - video.timestamps.front(), 6.0, 0.1);
    }
}
