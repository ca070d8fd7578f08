// Damaged inputs: bytes spoiled inside a complete file cost the frames they
// held and nothing more; a file cut short of what its header declares (a
// recording cut off, a partial download) gives what it holds, and the console
// says it ends early and how much was read; a file that holds none of its
// media data is refused, and the console says why.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"
#include "VideoConverterTestSupport.h"

#include "platform/foundation/Console.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{

using namespace ConversionEngine;
using platform::foundation::Console;

// Overwrites `count` bytes in the middle of the file with pseudo-random ones.
void damageMiddle(const QString& path, int count)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray noise(count, '\0');
    uint32_t state = 12345;
    for (char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    ASSERT_TRUE(file.seek(file.size() / 2));
    ASSERT_EQ(file.write(noise), count);
}

QString makeMp3(const QString& path, double seconds)
{
    testsupport::AudioFixtureOptions options;
    options.container = testsupport::AudioContainer::Mp3;
    options.sampleRate = 44100;
    options.durationSeconds = seconds;
    options.signal = testsupport::Signal::Noise;
    options.amplitude = 0.3;
    return testsupport::makeAudioFile(path, options);
}

TEST(DamagedInput, AnMp3WithDamagedBytesInsideConvertsToItsFullLength)
{
    testsupport::TempDir dir;
    const QString input = makeMp3(dir.file(QStringLiteral("damaged.mp3")), 6.0);
    damageMiddle(input, 1000);
    const QString output = dir.file(QStringLiteral("out.wav"));
    AudioConverter converter;
    const std::exception_ptr failure = audiotest::convert(
        converter, input, output, AudioFormat::wav, audiotest::settings(AudioCodec::pcm));
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    // The frames the damage took may be missing; nothing else is.
    EXPECT_NEAR(audiotest::decodeSound(output).seconds(), 6.0, 0.15);
}

// The console's lines that say a file ends early and is converted as far as it goes.
QStringList cutShortLines(const Console::Capture& console, const QString& fileName)
{
    QStringList found;
    for (const QString& line : console.lines())
        if (line.startsWith(
                QStringLiteral("⚠️ The file “%1” ends before the end of its media data (")
                    .arg(fileName))
            && line.contains(QStringLiteral(". Converting the "))
            && line.endsWith(QStringLiteral(" s that could be read")))
            found.append(line);
    return found;
}

TEST(DamagedInput, FilesCutShortConvertWhatTheyHoldAndTheConsoleSaysSo)
{
    struct Case {
        const char* name;
        const char* fileName;
        std::function<QString(const testsupport::TempDir&)> make;
        const char* secondsText; // what the console says was read
    };
    const Case cases[] = {
        { "WAV whose header declares 10 s and that holds 1 s", "cut.wav",
            [](const testsupport::TempDir& dir) {
                testsupport::AudioFixtureOptions options;
                options.durationSeconds = 10.0;
                const QString path
                    = testsupport::makeAudioFile(dir.file(QStringLiteral("cut.wav")), options);
                testsupport::truncateFile(path, QFileInfo(path).size() - 9 * 48000 * 4);
                return path;
            },
            "1.0" },
        { "MP3 cut in half", "cut.mp3",
            [](const testsupport::TempDir& dir) {
                const QString path = makeMp3(dir.file(QStringLiteral("cut.mp3")), 2.0);
                testsupport::truncateFileToFraction(path, 0.5);
                return path;
            },
            nullptr },
        { "fast-start MP4 cut midway", "cut.mp4",
            [](const testsupport::TempDir& dir) {
                testsupport::VideoFixtureOptions options;
                options.withAudio = true;
                options.durationSeconds = 2.0;
                options.fastStart = true;
                const QString path
                    = testsupport::makeVideoFile(dir.file(QStringLiteral("cut.mp4")), options);
                testsupport::truncateFileToFraction(path, 0.5);
                return path;
            },
            nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString input = c.make(dir);
        // What another tool decodes of it.
        const double held = audiotest::decodeSound(input).seconds();
        ASSERT_GT(held, 0.3);
        Console::Capture console;
        AudioConverter converter;
        const QString output = dir.file(QStringLiteral("out.m4a"));
        const std::exception_ptr failure = audiotest::convert(
            converter, input, output, AudioFormat::m4a, audiotest::settings(AudioCodec::aac));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(), held, 0.05);
        const QStringList lines = cutShortLines(console, QString::fromUtf8(c.fileName));
        ASSERT_EQ(lines.size(), 1) << console.lines().join(u'\n').toStdString();
        if (c.secondsText) {
            EXPECT_TRUE(lines[0].contains(
                QStringLiteral("Converting the %1 s").arg(QString::fromUtf8(c.secondsText))))
                << lines[0].toStdString();
        }
    }
}

class DamagedVideoInput : public videotest::VideoConverterTest
{
};

TEST_F(DamagedVideoInput, AMovieCutMidwayGivesThePictureAndSoundItHolds)
{
    testsupport::VideoFixtureOptions options;
    options.withAudio = true;
    options.durationSeconds = 2.0;
    options.fastStart = true;
    const QString input = source(QStringLiteral("partial.mp4"), options);
    testsupport::truncateFileToFraction(input, 0.5);
    // What another tool decodes of its sound; the picture, interleaved with
    // it, is cut at about the same time.
    const double held = audiotest::decodeSound(input).seconds();
    ASSERT_GT(held, 0.5);
    ASSERT_LT(held, 1.5);

    Console::Capture console;
    const QString output = dir.file(QStringLiteral("partial-out.mp4"));
    ASSERT_EQ(convert(input, output), nullptr);
    const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
    ASSERT_TRUE(video.ok()) << video.error.toStdString();
    EXPECT_NEAR(double(video.frameCount()) / 25.0, held, 0.15);
    EXPECT_NEAR(audiotest::decodeSound(output).seconds(), held, 0.05);
    EXPECT_EQ(cutShortLines(console, QStringLiteral("partial.mp4")).size(), 1)
        << console.lines().join(u'\n').toStdString();
}

// Nothing of the media data is there: the file is refused as before, the
// console says why, and no output is left.
TEST(DamagedInput, FilesCutBeforeTheirMediaDataAreStillRefused)
{
    struct Case {
        const char* name;
        std::function<QString(const testsupport::TempDir&)> make;
        const char* description; // as the batch shows it
        const char* consoleLine; // a line that starts so; none when not looked for
    };
    const Case cases[] = {
        // FFmpeg gives such a WAV the length of what it holds: none.
        { "WAV cut where its samples begin",
            [](const testsupport::TempDir& dir) {
                testsupport::AudioFixtureOptions options;
                options.durationSeconds = 1.0;
                const QString path
                    = testsupport::makeAudioFile(dir.file(QStringLiteral("empty.wav")), options);
                testsupport::truncateBeforeMediaData(path);
                return path;
            },
            "Invalid file structure: Audio track has invalid or zero duration", nullptr },
        { "fast-start MP4 cut where its media data begins",
            [](const testsupport::TempDir& dir) {
                testsupport::VideoFixtureOptions options;
                options.withAudio = true;
                options.durationSeconds = 1.0;
                options.fastStart = true;
                const QString path
                    = testsupport::makeVideoFile(dir.file(QStringLiteral("empty.mp4")), options);
                testsupport::truncateBeforeMediaData(path);
                return path;
            },
            "Invalid file structure: Invalid source media",
            "❌ Invalid source media: The file “empty.mp4” ends before the end of its media data "
            "(" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString input = c.make(dir);
        Console::Capture console;
        AudioConverter converter;
        const QString output = dir.file(QStringLiteral("out.m4a"));
        const std::exception_ptr failure = audiotest::convert(
            converter, input, output, AudioFormat::m4a, audiotest::settings(AudioCodec::aac));
        ASSERT_TRUE(failure);
        EXPECT_FALSE(QFile::exists(output));
        EXPECT_EQ(audiotest::describe(failure), c.description);
        if (c.consoleLine) {
            const QStringList reasons = console.lines().filter(QString::fromUtf8(c.consoleLine));
            EXPECT_EQ(reasons.size(), 1) << console.lines().join(u'\n').toStdString();
        }
        EXPECT_TRUE(console.lines().filter(QStringLiteral("⚠️ The file")).isEmpty());
    }
}

} // namespace
