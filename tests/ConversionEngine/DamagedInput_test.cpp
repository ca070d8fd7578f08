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

#include <functional>
#include <vector>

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

QString makeMp3(const QString& path, double seconds, bool lengthHeader = true)
{
    testsupport::AudioFixtureOptions options;
    options.container = testsupport::AudioContainer::Mp3;
    options.mp3LengthHeader = lengthHeader;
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

// Converts `input` into `output` as AAC in M4A; what it threw, if anything.
std::exception_ptr convertToAac(const QString& input, const QString& output)
{
    AudioConverter converter;
    return audiotest::convert(
        converter, input, output, AudioFormat::m4a, audiotest::settings(AudioCodec::aac));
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

// A 2 s movie with sound in `container`, its index at the front where it has one.
QString makeMovie(const testsupport::TempDir& dir, const char* fileName,
    testsupport::VideoContainer container, testsupport::VideoCodec codec)
{
    testsupport::VideoFixtureOptions options;
    options.container = container;
    options.codec = codec;
    options.withAudio = true;
    options.durationSeconds = 2.0;
    options.fastStart = true;
    return testsupport::makeVideoFile(dir.file(QString::fromUtf8(fileName)), options);
}

QString makeOgg(const QString& path, double seconds)
{
    testsupport::AudioFixtureOptions options;
    options.container = testsupport::AudioContainer::Ogg;
    options.durationSeconds = seconds;
    options.signal = testsupport::Signal::Noise;
    options.amplitude = 0.3;
    return testsupport::makeAudioFile(path, options);
}

// The files of every container the cut-file cases use, whole: `fileName`
// names the container by its extension.
struct ContainerCase {
    const char* fileName;
    std::function<QString(const testsupport::TempDir&, const char*)> make;
};

// A maker of a short movie in `container` with `codec` pictures.
std::function<QString(const testsupport::TempDir&, const char*)> movie(
    testsupport::VideoContainer container, testsupport::VideoCodec codec)
{
    return [container, codec](const testsupport::TempDir& dir, const char* name) {
        return makeMovie(dir, name, container, codec);
    };
}

const ContainerCase kContainers[] = {
    { "cut.mkv", movie(testsupport::VideoContainer::Matroska, testsupport::VideoCodec::H264) },
    { "cut.webm", movie(testsupport::VideoContainer::WebM, testsupport::VideoCodec::Vp8) },
    { "cut.ts", movie(testsupport::VideoContainer::MpegTs, testsupport::VideoCodec::H264) },
    { "cut.m2ts", movie(testsupport::VideoContainer::M2ts, testsupport::VideoCodec::H264) },
    { "cut.avi", movie(testsupport::VideoContainer::Avi, testsupport::VideoCodec::Mpeg4) },
    { "cut.mov", movie(testsupport::VideoContainer::Mov, testsupport::VideoCodec::H264) },
    { "cut.mp4", movie(testsupport::VideoContainer::Mp4, testsupport::VideoCodec::H264) },
    { "cut.ogg",
        [](const testsupport::TempDir& dir, const char* name) {
            return makeOgg(dir.file(QString::fromUtf8(name)), 2.0);
        } },
    { "cut.mp3",
        [](const testsupport::TempDir& dir, const char* name) {
            return makeMp3(dir.file(QString::fromUtf8(name)), 2.0);
        } },
    { "unsaid.mp3", // no Xing/Info frame: its length is not declared
        [](const testsupport::TempDir& dir, const char* name) {
            return makeMp3(dir.file(QString::fromUtf8(name)), 2.0, false);
        } },
};

// How many seconds a cut-file line says were read.
double secondsSaid(const QString& line)
{
    const qsizetype from = line.lastIndexOf(QStringLiteral("Converting the ")) + 15;
    return line.mid(from, line.indexOf(u' ', from) - from).toDouble();
}

TEST(DamagedInput, FilesCutShortConvertWhatTheyHoldAndTheConsoleSaysSo)
{
    struct Case {
        const char* name;
        const char* fileName;
        std::function<QString(const testsupport::TempDir&)> make;
        const char* secondsText; // what the console says was read
    };
    std::vector<Case> cases = {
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
    // Every container, cut at 60 %: inside its media data, and inside a packet.
    for (const ContainerCase& container : kContainers)
        cases.push_back({ container.fileName, container.fileName,
            [&container](const testsupport::TempDir& dir) {
                const QString path = container.make(dir, container.fileName);
                testsupport::truncateFileToFraction(path, 0.6);
                return path;
            },
            nullptr });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString input = c.make(dir);
        // What another tool decodes of it.
        const double held = audiotest::decodeSound(input).seconds();
        ASSERT_GT(held, 0.3);
        Console::Capture console;
        const QString output = dir.file(QStringLiteral("out.m4a"));
        const std::exception_ptr failure = convertToAac(input, output);
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(), held, 0.05);
        const QStringList lines = cutShortLines(console, QString::fromUtf8(c.fileName));
        EXPECT_EQ(lines.size(), 1) << console.lines().join(u'\n').toStdString();
        if (lines.size() != 1)
            continue;
        // What was read is what another tool decodes, give or take the
        // frame the cut went through.
        EXPECT_NEAR(secondsSaid(lines[0]), held, 0.15) << lines[0].toStdString();
        if (c.secondsText) {
            EXPECT_TRUE(lines[0].contains(
                QStringLiteral("Converting the %1 s").arg(QString::fromUtf8(c.secondsText))))
                << lines[0].toStdString();
        }
    }
}

// A whole file of each container is not taken for a cut one.
TEST(DamagedInput, WholeFilesOfEveryContainerAreNotSaidToBeCut)
{
    for (const ContainerCase& container : kContainers) {
        SCOPED_TRACE(container.fileName);
        testsupport::TempDir dir;
        const QString input = container.make(dir, container.fileName);
        Console::Capture console;
        const QString output = dir.file(QStringLiteral("out.m4a"));
        const std::exception_ptr failure = convertToAac(input, output);
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(), 2.0, 0.1);
        EXPECT_TRUE(console.lines().filter(QStringLiteral("ends before the end")).isEmpty())
            << console.lines().join(u'\n').toStdString();
    }
}

// A WAV written through a pipe or by a recorder leaves its sizes open: it is
// converted whole and not said to be cut. One that ends inside a sample
// frame was cut, and is said to be; as is one that holds less than its
// header declares (FilesCutShortConvertWhatTheyHoldAndTheConsoleSaysSo).
TEST(DamagedInput, AStreamedWavIsSaidToBeCutOnlyWhenItEndsInsideASampleFrame)
{
    struct Case {
        const char* name;
        uint64_t dataSize;
        std::optional<uint64_t> riffSize;
        int64_t bytesCut; // from the end of the file
    };
    const Case cases[] = {
        { "RIFF and data sizes all ones", 0xFFFFFFFFu, 0xFFFFFFFFu, 0 },
        { "data size 0", 0, std::nullopt, 0 },
        { "sizes all ones, cut inside a sample frame", 0xFFFFFFFFu, 0xFFFFFFFFu, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        testsupport::AudioFixtureOptions options;
        options.sampleRate = 44100;
        options.channels = 1;
        options.durationSeconds = 2.0;
        const QString input
            = testsupport::makeAudioFile(dir.file(QStringLiteral("streamed.wav")), options);
        testsupport::leaveDataSizeOpen(input, c.dataSize, c.riffSize);
        if (c.bytesCut > 0)
            testsupport::truncateFile(input, QFileInfo(input).size() - c.bytesCut);
        Console::Capture console;
        const QString output = dir.file(QStringLiteral("out.m4a"));
        const std::exception_ptr failure = convertToAac(input, output);
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(), 2.0, 0.01);
        const QStringList lines = cutShortLines(console, QStringLiteral("streamed.wav"));
        EXPECT_EQ(lines.size(), c.bytesCut > 0 ? 1 : 0)
            << console.lines().join(u'\n').toStdString();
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
        const QString output = dir.file(QStringLiteral("out.m4a"));
        const std::exception_ptr failure = convertToAac(input, output);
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
