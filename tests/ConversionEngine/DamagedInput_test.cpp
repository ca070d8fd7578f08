// Damaged inputs: bytes spoiled inside a complete file cost the frames they
// held and nothing more; a file cut short of what its header declares still
// fails, and the console says why.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"

#include "platform/foundation/Console.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QFile>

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

TEST(DamagedInput, FilesCutShortStillFailAndTheConsoleSaysWhere)
{
    struct Case {
        const char* name;
        std::function<QString(const testsupport::TempDir&)> make;
    };
    const Case cases[] = {
        { "WAV cut in half",
            [](const testsupport::TempDir& dir) {
                testsupport::AudioFixtureOptions options;
                options.durationSeconds = 1.0;
                return testsupport::makeAudioFile(dir.file(QStringLiteral("cut.wav")), options);
            } },
        { "MP3 cut in half",
            [](const testsupport::TempDir& dir) {
                return makeMp3(dir.file(QStringLiteral("cut.mp3")), 2.0);
            } },
        { "fast-start MP4 missing its end",
            [](const testsupport::TempDir& dir) {
                testsupport::VideoFixtureOptions options;
                options.withAudio = true;
                options.durationSeconds = 1.0;
                options.fastStart = true;
                return testsupport::makeVideoFile(dir.file(QStringLiteral("cut.mp4")), options);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString input = c.make(dir);
        testsupport::truncateFileToFraction(input, 0.5);
        Console::Capture console;
        AudioConverter converter;
        const QString output = dir.file(QStringLiteral("out.m4a"));
        const std::exception_ptr failure = audiotest::convert(
            converter, input, output, AudioFormat::m4a, audiotest::settings(AudioCodec::aac));
        const auto error = audiotest::conversionError(failure);
        ASSERT_TRUE(error) << audiotest::describe(failure);
        EXPECT_EQ(error->errorDescription(),
            QStringLiteral("Invalid file structure: Invalid source media"));
        EXPECT_FALSE(QFile::exists(output));
        const QStringList reasons
            = console.lines().filter(QStringLiteral("❌ Invalid source media: The file “"));
        ASSERT_EQ(reasons.size(), 1) << console.lines().join(u'\n').toStdString();
        EXPECT_TRUE(reasons[0].contains(QStringLiteral("ends before the end of its media data")))
            << reasons[0].toStdString();
    }
}

} // namespace
