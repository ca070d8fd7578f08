// What the audio converter reports for inputs and outputs it cannot convert:
// the error and its text, the tracker's status, and no output file left.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

using namespace ConversionEngine;
using Case = ConversionError::Case;
using audiotest::settings;

QString makeTone(const QString& path, testsupport::AudioContainer container, double seconds = 0.5)
{
    testsupport::AudioFixtureOptions options;
    options.container = container;
    options.durationSeconds = seconds;
    options.fastStart = true; // a cut M4A keeps its index and loses media data
    return testsupport::makeAudioFile(path, options);
}

QString makeSilentVideo(const QString& path)
{
    testsupport::VideoFixtureOptions options;
    options.withAudio = false;
    return testsupport::makeVideoFile(path, options);
}

struct InputCase {
    const char* name;
    std::function<QString(const testsupport::TempDir&)> makeInput;
    Case errorCase;
    QString description; // what the user is shown
    QString trackerStatus;
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kNotReadable = QStringLiteral("Invalid file structure: Failed to validate file "
                                            "structure: Invalid file structure: File is not "
                                            "readable or corrupted");

const InputCase kInputCases[] = {
    { "Missing", [](const auto& dir) { return dir.file(QStringLiteral("missing.wav")); },
        Case::inputFileNotFound, QStringLiteral("Input file not found: missing.wav"),
        QStringLiteral("❌ Input file not found: missing.wav") },
    { "TextNamedWav",
        [](const auto& dir) {
            return testsupport::writeTextFile(
                dir.file(QStringLiteral("notes.wav")), "just some words\n");
        },
        Case::invalidFileStructure, kNotReadable,
        QStringLiteral("❌ Failed to validate file structure") },
    { "Empty",
        [](const auto& dir) {
            return testsupport::writeTextFile(dir.file(QStringLiteral("empty.wav")), "");
        },
        Case::invalidFileStructure, kNotReadable,
        QStringLiteral("❌ Failed to validate file structure") },
    // Refused at once: opening it would wait for a writer for ever.
    { "NamedPipe",
        [](const auto& dir) {
            const QString path = dir.file(QStringLiteral("pipe.wav"));
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                ADD_FAILURE() << "mkfifo";
            return path;
        },
        Case::invalidFileStructure,
        QStringLiteral("Invalid file structure: Failed to validate file structure: The file "
                       "“pipe.wav” is a named pipe, not a regular file."),
        QStringLiteral("❌ Failed to validate file structure") },
    // Cut where its samples begin: nothing to convert. FFmpeg gives it the
    // length of what it holds.
    { "WavCutBeforeItsSamples",
        [](const auto& dir) {
            const QString path
                = makeTone(dir.file(QStringLiteral("cut.wav")), testsupport::AudioContainer::Wav);
            testsupport::truncateBeforeMediaData(path);
            return path;
        },
        Case::invalidFileStructure,
        QStringLiteral("Invalid file structure: Audio track has invalid or zero duration"),
        QStringLiteral("❌ Invalid audio duration") },
    // The index promises media data that is not there at all.
    { "M4aCutBeforeItsMediaData",
        [](const auto& dir) {
            const QString path = makeTone(
                dir.file(QStringLiteral("cut.m4a")), testsupport::AudioContainer::M4a, 1.0);
            testsupport::truncateBeforeMediaData(path);
            return path;
        },
        Case::invalidFileStructure, QStringLiteral("Invalid file structure: Invalid source media"),
        QStringLiteral("❌ Audio reader failed") },
    // Found only once writing has started: the started output is removed.
    { "NoSamplesAtAll",
        [](const auto& dir) {
            return audiotest::writeFloatWav(dir.file(QStringLiteral("none.wav")), 48000, 2, {});
        },
        Case::invalidFileStructure,
        QStringLiteral("Invalid file structure: Audio track has invalid or zero duration"),
        QStringLiteral("❌ Invalid audio duration") },
    { "VideoWithoutSound",
        [](const auto& dir) { return makeSilentVideo(dir.file(QStringLiteral("silent.mp4"))); },
        Case::invalidFileStructure,
        QStringLiteral("Invalid file structure: No audio track found in the source file"),
        QStringLiteral("❌ No audio track found") },
    { "DisabledTrack",
        [](const auto& dir) {
            const QString path
                = makeTone(dir.file(QStringLiteral("off.m4a")), testsupport::AudioContainer::M4a);
            testsupport::setQuickTimeTrackEnabled(path, 0, false);
            return path;
        },
        Case::invalidFileStructure,
        QStringLiteral("Invalid file structure: Audio track is disabled in the source file"),
        QStringLiteral("❌ Audio track is disabled") },
};

// A header that states a rate no audio file has: believed, each of its
// 2,500 samples would become some 24,000 at 48 kHz.
const QString kTwoHertz = QStringLiteral("Invalid file structure: Audio sample rate of 2 Hz is "
                                         "below the lowest of any audio file (1000 Hz)");
const QString kOneHertz = QStringLiteral("Invalid file structure: Audio sample rate of 1 Hz is "
                                         "below the lowest of any audio file (1000 Hz)");

const InputCase kRateCases[] = {
    { "AiffClaimingTwoHertz",
        [](const auto& dir) {
            return audiotest::writeAiffClaimingRate(dir.file(QStringLiteral("two.aiff")), 2, 2500);
        },
        Case::invalidFileStructure, kTwoHertz, QStringLiteral("❌ Invalid audio sample rate") },
    { "AiffClaimingOneHertz",
        [](const auto& dir) {
            return audiotest::writeAiffClaimingRate(dir.file(QStringLiteral("one.aiff")), 1, 2500);
        },
        Case::invalidFileStructure, kOneHertz, QStringLiteral("❌ Invalid audio sample rate") },
};

class AudioConverterInputErrors : public ::testing::TestWithParam<InputCase>
{
};

TEST_P(AudioConverterInputErrors, FailWithTheirTextAndLeaveNoOutput)
{
    const InputCase& c = GetParam();
    testsupport::TempDir dir;
    const QString input = c.makeInput(dir);
    const QString output = dir.file(QStringLiteral("out.wav"));
    AudioConverter converter;
    const std::exception_ptr failure = audiotest::convert(converter, input, output,
        AudioFormat::wav, settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16));

    const auto error = audiotest::conversionError(failure);
    ASSERT_TRUE(error) << audiotest::describe(failure);
    EXPECT_EQ(error->errorCase(), c.errorCase);
    EXPECT_EQ(error->errorDescription(), c.description);
    EXPECT_EQ(converter.progressTracker().statusMessage(), c.trackerStatus);
    EXPECT_FALSE(converter.progressTracker().isActive());
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(),
        input.contains("missing") ? 0 : 1)
        << "only the input is left";
}

INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterInputErrors,
    ::testing::ValuesIn(kInputCases),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ImplausibleRate, AudioConverterInputErrors,
    ::testing::ValuesIn(kRateCases),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// A file with next to no sound (a header and a few bytes, as a damaged or
// mutated file may be) gives an output with no sound in it: that is no
// conversion, nothing is left under the output's name, and the error says
// why. At the source's own rate an AAC encoder still makes packets of the
// three frames, but the encoder's priming and the MPEG-4 file's millisecond
// clock leave a track that presents none of them; resampled, the frames do
// not outlast the resampler.
// A case's name as GoogleTest takes it: letters and digits only.
std::string gtestName(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

struct TinyOutput {
    const char* name;
    AudioFormat format;
    AudioSettings settings;
};

void PrintTo(const TinyOutput& c, std::ostream* os)
{
    *os << c.name;
}

const TinyOutput kSoundlessOutputs[] = {
    { "M4A AAC at 44.1 kHz", AudioFormat::m4a, settings(AudioCodec::aac, SampleRate::rate44100) },
    { "M4A AAC at 48 kHz", AudioFormat::m4a, settings(AudioCodec::aac) },
    { "M4A HE-AAC at 44.1 kHz", AudioFormat::m4a,
        settings(AudioCodec::heAac, SampleRate::rate44100) },
    { "M4A HE-AAC v2 at 44.1 kHz", AudioFormat::m4a,
        settings(AudioCodec::heAacV2, SampleRate::rate44100) },
    { "M4A HE-AAC at 48 kHz", AudioFormat::m4a, settings(AudioCodec::heAac) },
    { "M4A ALAC at 48 kHz", AudioFormat::m4a, settings(AudioCodec::alac) },
    { "CAF ALAC at 48 kHz", AudioFormat::caf, settings(AudioCodec::alac) },
    { "WAV PCM at 48 kHz", AudioFormat::wav,
        settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16) },
    { "AIFF PCM at 48 kHz", AudioFormat::aiff, settings(AudioCodec::pcm) },
};

class AudioConverterSoundlessOutput : public ::testing::TestWithParam<TinyOutput>
{
};

TEST_P(AudioConverterSoundlessOutput, IsNeverAConversion)
{
    const TinyOutput& out = GetParam();
    struct Source {
        const char* name;
        int frames;
        int strayBytes;
    };
    // 54 bytes of header; the second is 61 bytes: three frames and a byte.
    const Source sources[] = { { "header only", 0, 0 }, { "three frames and a byte", 3, 1 } };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        testsupport::TempDir dir;
        const QString input = audiotest::writeAiffClaimingRate(
            dir.file(QStringLiteral("tiny.aiff")), 44100, source.frames, source.strayBytes);
        if (source.strayBytes == 1) {
            ASSERT_EQ(QFileInfo(input).size(), 61);
        }
        const QString output = dir.file(QStringLiteral("out.") + fileExtension(out.format));
        AudioConverter converter;
        const std::exception_ptr failure
            = audiotest::convert(converter, input, output, out.format, out.settings);
        EXPECT_FALSE(QFileInfo::exists(output));
        const auto error = audiotest::conversionError(failure);
        EXPECT_TRUE(error) << audiotest::describe(failure);
        if (!error)
            continue;
        if (source.frames > 0) {
            // The source is mono: HE-AAC v2 is written as HE-AAC.
            const AudioCodec codec = out.settings.codec;
            const QString tooShort = QStringLiteral("Sound of 0.1 ms is too short ")
                + (codec == AudioCodec::heAac || codec == AudioCodec::heAacV2
                        ? QStringLiteral("for HE-AAC (AAC keeps sounds from 1 ms)")
                        : QStringLiteral("to keep"))
                + QStringLiteral(": the file would present none of it");
            EXPECT_EQ(error->errorCase(), Case::conversionFailed);
            EXPECT_EQ(error->errorDescription(), QStringLiteral("Conversion failed: ") + tooShort);
            EXPECT_EQ(converter.progressTracker().statusMessage(), QStringLiteral("❌ ") + tooShort);
        }
        EXPECT_FALSE(converter.progressTracker().isActive());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
            QStringList { QStringLiteral("tiny.aiff") })
            << "only the input is left";
    }
}

INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterSoundlessOutput,
    ::testing::ValuesIn(kSoundlessOutputs),
    [](const ::testing::TestParamInfo<TinyOutput>& info) { return gtestName(info.param.name); });

// Where the output holds the source's samples, few as they are, it is a
// conversion: the three frames of the 61-byte AIFF at their own rate, in
// containers that count them one by one.
const TinyOutput kTinyButRealOutputs[] = {
    { "WAV PCM", AudioFormat::wav,
        settings(AudioCodec::pcm, SampleRate::rate44100, BitDepth::depth16) },
    { "AIFF PCM", AudioFormat::aiff, settings(AudioCodec::pcm, SampleRate::rate44100) },
    { "CAF PCM", AudioFormat::caf,
        settings(AudioCodec::pcm, SampleRate::rate44100, BitDepth::depth24) },
    { "M4A ALAC", AudioFormat::m4a, settings(AudioCodec::alac, SampleRate::rate44100) },
    { "CAF ALAC", AudioFormat::caf, settings(AudioCodec::alac, SampleRate::rate44100) },
};

class AudioConverterTinyOutput : public ::testing::TestWithParam<TinyOutput>
{
};

TEST_P(AudioConverterTinyOutput, HoldingTheSourceSamplesIsAConversion)
{
    const TinyOutput& out = GetParam();
    testsupport::TempDir dir;
    const QString input
        = audiotest::writeAiffClaimingRate(dir.file(QStringLiteral("tiny.aiff")), 44100, 3, 1);
    const QString output = dir.file(QStringLiteral("out.") + fileExtension(out.format));
    AudioConverter converter;
    const std::exception_ptr failure
        = audiotest::convert(converter, input, output, out.format, out.settings);
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    const audiotest::DecodedSound sound = audiotest::decodeSound(output);
    ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
    EXPECT_EQ(sound.sampleRate, 44100);
    EXPECT_EQ(sound.frames(), 3);
}

INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterTinyOutput,
    ::testing::ValuesIn(kTinyButRealOutputs),
    [](const ::testing::TestParamInfo<TinyOutput>& info) { return gtestName(info.param.name); });

// A short but real file (a tenth of a second) keeps its sound on every codec
// and rate: the check for an empty track does not catch it.
class AudioConverterShortSound : public ::testing::TestWithParam<std::tuple<AudioCodec, SampleRate>>
{
protected:
    // Converts `input` as the case says, into WAV for PCM and M4A otherwise;
    // the output's path, or the failure.
    static std::pair<QString, std::exception_ptr> convertShort(
        const testsupport::TempDir& dir, const QString& input)
    {
        const auto [codec, rate] = GetParam();
        const AudioFormat format = codec == AudioCodec::pcm ? AudioFormat::wav : AudioFormat::m4a;
        const QString output = dir.file(QStringLiteral("out.") + fileExtension(format));
        AudioConverter converter;
        return { output,
            audiotest::convert(converter, input, output, format,
                settings(codec, rate,
                    codec == AudioCodec::pcm ? std::optional(BitDepth::depth16) : std::nullopt)) };
    }
};

TEST_P(AudioConverterShortSound, ConvertsAndDecodesBackWithItsSound)
{
    const SampleRate rate = std::get<1>(GetParam());
    testsupport::TempDir dir;
    const QString input
        = audiotest::writeAiffClaimingRate(dir.file(QStringLiteral("short.aiff")), 44100, 4410);
    const auto [output, failure] = convertShort(dir, input);
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    const audiotest::DecodedSound sound = audiotest::decodeSound(output);
    ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
    EXPECT_EQ(sound.sampleRate, static_cast<int>(rawValue(rate)));
    EXPECT_GT(sound.seconds(), 0.09);
    EXPECT_GT(sound.peak(), 0.01);
}

// Twenty milliseconds of a tone at the output's rate, read back as a player
// that honours the file's edit list to the sample shows them: about as long
// as they went in, and the tone is there. FFmpeg's default reading (whole
// packets after the priming) presents them too, from their first sample.
TEST_P(AudioConverterShortSound, TwentyMillisecondsArePresentedWithTheirSound)
{
    testsupport::TempDir dir;
    testsupport::AudioFixtureOptions tone;
    tone.sampleRate = static_cast<int>(rawValue(std::get<1>(GetParam())));
    tone.durationSeconds = 0.020;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("tone.wav")), tone);
    const auto [output, failure] = convertShort(dir, input);
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    const audiotest::DecodedSound sound = audiotest::decodePresentedSound(output);
    ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
    EXPECT_EQ(sound.sampleRate, tone.sampleRate);
    // The movie's clock counts milliseconds: an edit ends on the next one.
    EXPECT_GE(sound.seconds(), 0.0199);
    EXPECT_LE(sound.seconds(), 0.0211);
    EXPECT_NEAR(sound.rms(0), 0.35, 0.1) << "the tone, not the priming's silence";

    const audiotest::DecodedSound byDefault = audiotest::decodeSound(output);
    ASSERT_TRUE(byDefault.ok()) << byDefault.error.toStdString();
    EXPECT_GE(byDefault.seconds(), 0.0199);
    EXPECT_NEAR(byDefault.rmsOfFirst(0.020), 0.35, 0.1) << "the tone from the first sample";
}

INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterShortSound,
    ::testing::Combine(::testing::Values(AudioCodec::pcm, AudioCodec::aac, AudioCodec::heAac,
                           AudioCodec::heAacV2, AudioCodec::alac),
        ::testing::Values(SampleRate::rate44100, SampleRate::rate48000)),
    [](const ::testing::TestParamInfo<std::tuple<AudioCodec, SampleRate>>& info) {
        return gtestName(rawValue(std::get<0>(info.param)).toStdString() + " at "
            + std::to_string(static_cast<int>(rawValue(std::get<1>(info.param)))));
    });

// The check of a finished output reads it back quietly: FFmpeg's reading of
// an HE-AAC file says nothing on the console.
TEST(AudioConverterErrors, HeAacOutputsAreCheckedWithoutFFmpegLines)
{
    enginetests::LogCapture ffmpeg(QStringLiteral("quorvane.FFmpeg"));
    for (const AudioCodec codec : { AudioCodec::heAac, AudioCodec::heAacV2 }) {
        SCOPED_TRACE(rawValue(codec).toStdString());
        testsupport::TempDir dir;
        const QString input
            = makeTone(dir.file(QStringLiteral("tone.wav")), testsupport::AudioContainer::Wav);
        const QString output = dir.file(QStringLiteral("out.m4a"));
        AudioConverter converter;
        // The fixtures quiet FFmpeg down to its errors; its warnings count here.
        const int level = av_log_get_level();
        av_log_set_level(AV_LOG_WARNING);
        const std::exception_ptr failure
            = audiotest::convert(converter, input, output, AudioFormat::m4a, settings(codec));
        av_log_set_level(level);
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        for (const enginetests::LogCapture::Line& line : ffmpeg.lines())
            ADD_FAILURE() << line.text.toStdString();
        ffmpeg.clear();
    }
}

// With a level target and another output rate, the level analysis would
// resample first: the header is refused before it reads a sample, by the
// converter and by the level analysis the video converter's sound calls.
TEST(AudioConverterErrors, ARateNoAudioFileHasIsRefusedBeforeTheLevelAnalysis)
{
    struct Target {
        const char* name;
        AudioFormat format;
        AudioSettings settings;
    };
    const Target targets[] = {
        { "peak into M4A at 44.1 kHz", AudioFormat::m4a,
            settings(AudioCodec::aac, SampleRate::rate44100, std::nullopt, AudioBitrate::kbps128,
                AudioLevelTarget::dbFS(-1)) },
        { "loudness into WAV at 48 kHz", AudioFormat::wav,
            settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16, std::nullopt,
                AudioLevelTarget::integratedLUFS(-16)) },
    };
    for (const int rate : { 1, 2 }) {
        testsupport::TempDir dir;
        const QString input
            = audiotest::writeAiffClaimingRate(dir.file(QStringLiteral("in.aiff")), rate, 2500);
        const QString expected = rate == 1 ? kOneHertz : kTwoHertz;
        for (const Target& target : targets) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << target.name);
            const QString output = dir.file(QStringLiteral("out"));
            AudioConverter converter;
            const std::exception_ptr failure
                = audiotest::convert(converter, input, output, target.format, target.settings);
            const auto error = audiotest::conversionError(failure);
            ASSERT_TRUE(error) << audiotest::describe(failure);
            EXPECT_EQ(error->errorCase(), Case::invalidFileStructure);
            EXPECT_EQ(error->errorDescription(), expected);
            EXPECT_FALSE(QFileInfo::exists(output));

            try {
                AudioLevelAnalysis::measureGains(
                    input, target.settings.levelProcessing, nullptr, 44100);
                ADD_FAILURE() << "measured";
            } catch (const ConversionError& refused) {
                EXPECT_EQ(refused.errorDescription(), expected);
            }
        }
    }
}

struct OutputCase {
    const char* name;
    AudioFormat format;
    AudioSettings settings;
    QString description;
    QString trackerStatus;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

const OutputCase kOutputCases[] = {
    { "PcmInM4a", AudioFormat::m4a, settings(AudioCodec::pcm),
        QStringLiteral("Conversion failed: Cannot add writer input - incompatible output format "
                       "settings"),
        QStringLiteral("❌ Cannot configure audio writer") },
    { "AacInWav", AudioFormat::wav, settings(AudioCodec::aac),
        QStringLiteral("Conversion failed: Cannot add writer input - incompatible output format "
                       "settings"),
        QStringLiteral("❌ Cannot configure audio writer") },
    // A pairing the settings never offer keeps the general text.
    { "HeAacInWav", AudioFormat::wav, settings(AudioCodec::heAac),
        QStringLiteral("Conversion failed: Cannot add writer input - incompatible output format "
                       "settings"),
        QStringLiteral("❌ Cannot configure audio writer") },
    // What the HE-AAC encoder cannot code is named, before any file exists.
    { "HeAacV2At96k", AudioFormat::m4a,
        settings(AudioCodec::heAacV2, SampleRate::rate96000, std::nullopt, AudioBitrate::kbps48,
            AudioLevelTarget::integratedLUFS(-16.0f)),
        QStringLiteral("Conversion failed: Cannot add writer input - HE-AAC v2 supports sample "
                       "rates up to 48000 Hz, not 96000 Hz"),
        QStringLiteral("❌ Cannot configure audio writer") },
};

class AudioConverterOutputErrors : public ::testing::TestWithParam<OutputCase>
{
};

TEST_P(AudioConverterOutputErrors, FailWithTheirTextAndLeaveNoOutput)
{
    const OutputCase& c = GetParam();
    testsupport::TempDir dir;
    const QString input
        = makeTone(dir.file(QStringLiteral("in.wav")), testsupport::AudioContainer::Wav);
    const QString output = dir.file(QStringLiteral("out.") + fileExtension(c.format));
    AudioConverter converter;
    const std::exception_ptr failure
        = audiotest::convert(converter, input, output, c.format, c.settings);

    const auto error = audiotest::conversionError(failure);
    ASSERT_TRUE(error) << audiotest::describe(failure);
    EXPECT_EQ(error->errorDescription(), c.description);
    EXPECT_EQ(converter.progressTracker().statusMessage(), c.trackerStatus);
    EXPECT_FALSE(QFileInfo::exists(output));
}

INSTANTIATE_TEST_SUITE_P(AudioConverter, AudioConverterOutputErrors,
    ::testing::ValuesIn(kOutputCases),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

TEST(AudioConverterErrors, OutputFolderThatDoesNotExist)
{
    testsupport::TempDir dir;
    const QString input
        = makeTone(dir.file(QStringLiteral("in.wav")), testsupport::AudioContainer::Wav);
    const QString folder = dir.file(QStringLiteral("nowhere"));
    AudioConverter converter;
    const std::exception_ptr failure = audiotest::convert(converter, input,
        folder + QStringLiteral("/out.wav"), AudioFormat::wav, settings(AudioCodec::pcm));
    const auto error = audiotest::conversionError(failure);
    ASSERT_TRUE(error) << audiotest::describe(failure);
    EXPECT_EQ(error->errorCase(), Case::outputLocationNotWritable);
    EXPECT_EQ(error->path(), folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The writer never replaces a file: the media layer's error is passed on
// untranslated, and the file that was there stays as it was.
TEST(AudioConverterErrors, ExistingOutputIsLeftAlone)
{
    testsupport::TempDir dir;
    const QString input
        = makeTone(dir.file(QStringLiteral("in.wav")), testsupport::AudioContainer::Wav);
    const QString output
        = testsupport::writeTextFile(dir.file(QStringLiteral("out.wav")), "keep me");
    AudioConverter converter;
    const std::exception_ptr failure
        = audiotest::convert(converter, input, output, AudioFormat::wav, settings(AudioCodec::pcm));
    const auto error = audiotest::mediaError(failure);
    ASSERT_TRUE(error) << audiotest::describe(failure);
    EXPECT_EQ(error->code, platform::media::MediaErrorCode::fileAlreadyExists);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

// With a level target the measurement opens the file first and fails with
// its own error.
TEST(AudioConverterErrors, LevelAnalysisOfAFileWithoutSound)
{
    testsupport::TempDir dir;
    const QString input = makeSilentVideo(dir.file(QStringLiteral("silent.mp4")));
    const QString output = dir.file(QStringLiteral("out.wav"));
    AudioConverter converter;

    const std::exception_ptr peakFailure
        = audiotest::convert(converter, input, output, AudioFormat::wav,
            settings(AudioCodec::pcm, SampleRate::rate48000, std::nullopt, std::nullopt,
                AudioLevelTarget::dbFS(-1.0f)));
    const auto peakError = audiotest::conversionError(peakFailure);
    ASSERT_TRUE(peakError) << audiotest::describe(peakFailure);
    EXPECT_EQ(peakError->errorDescription(),
        QStringLiteral("Invalid file structure: No audio track found for dBFS analysis"));

    const std::exception_ptr loudnessFailure
        = audiotest::convert(converter, input, output, AudioFormat::wav,
            settings(AudioCodec::pcm, SampleRate::rate48000, std::nullopt, std::nullopt,
                AudioLevelTarget::integratedLUFS(-23.0f)));
    const auto loudnessError = audiotest::mediaError(loudnessFailure);
    ASSERT_TRUE(loudnessError) << audiotest::describe(loudnessFailure);
    EXPECT_EQ(*loudnessError,
        IntegratedLoudnessAnalyzer::error(IntegratedLoudnessAnalyzer::ErrorCode::noAudioTrack));
    EXPECT_FALSE(QFileInfo::exists(output));
}

// Our HE-AAC encoder codes mono and stereo only: a surround source fails
// with the reason, before any file exists.
TEST(AudioConverterErrors, HeAacFromASurroundSource)
{
    testsupport::TempDir dir;
    testsupport::AudioFixtureOptions options;
    options.channels = 6;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), options);
    for (const AudioCodec codec : { AudioCodec::heAac, AudioCodec::heAacV2 }) {
        const QString output = dir.file(QStringLiteral("out.m4a"));
        AudioConverter converter;
        const std::exception_ptr failure
            = audiotest::convert(converter, input, output, AudioFormat::m4a, settings(codec));
        const auto error = audiotest::conversionError(failure);
        ASSERT_TRUE(error) << audiotest::describe(failure);
        EXPECT_EQ(error->errorDescription(),
            QStringLiteral("Conversion failed: Cannot add writer input - HE-AAC encoding supports "
                           "mono and stereo input only, not 6 channels"));
        EXPECT_EQ(converter.progressTracker().statusMessage(),
            QStringLiteral("❌ Cannot configure audio writer"));
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

} // namespace

namespace
{

// A file-size limit like the one FAT32 puts on every file (4 GB), made small
// through the process's own limit (`ulimit -f`): writes past it fail with
// EFBIG. SIGXFSZ, which the limit also sends, is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedHandler_);
    }

private:
    struct rlimit saved_ {
    };
    sighandler_t savedHandler_ = SIG_DFL;
};

} // namespace

TEST(AudioConverterErrors, AFileOverTheDrivesSizeLimitIsNamedAsSuch)
{
    testsupport::TempDir dir;
    const QString input
        = makeTone(dir.file(QStringLiteral("long.wav")), testsupport::AudioContainer::Wav, 3.0);
    const QString output = dir.file(QStringLiteral("out.wav"));
    AudioConverter converter;
    std::exception_ptr failure;
    {
        // 3 s of 24-bit stereo at 48 kHz is about 860 KB.
        FileSizeLimit limit(256 * 1024);
        failure = audiotest::convert(converter, input, output, AudioFormat::wav,
            settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth24));
    }
    const auto error = audiotest::conversionError(failure);
    ASSERT_TRUE(error) << audiotest::describe(failure);
    EXPECT_EQ(error->errorCase(), Case::fileTooLargeForDrive);
    EXPECT_EQ(error->errorDescription(),
        QStringLiteral("The output drive cannot hold files over 4 GB: ") + output);
    EXPECT_EQ(error->recoverySuggestion(),
        QStringLiteral("Choose an output location on a drive formatted as exFAT, NTFS or ext4, "
                       "or settings that make a smaller file."));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("out").isEmpty());
}

// A pipe is refused before it is opened: its advice is not that of a
// corrupted file, which a file that is no media file still gets.
TEST(AudioConverterErrors, APipeIsNotAdvisedAsACorruptedFile)
{
    testsupport::TempDir dir;
    const QString pipe = dir.file(QStringLiteral("pipe.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString text
        = testsupport::writeTextFile(dir.file(QStringLiteral("notes.wav")), "just some words\n");
    struct Input {
        const char* name;
        QString input;
        QString suggestion;
    };
    const Input cases[] = {
        { "named pipe", pipe,
            QStringLiteral("Save what it delivers to a regular file, then convert that file.") },
        { "text file", text,
            QStringLiteral("The file may be corrupted. Try with a different file.") },
    };
    for (const Input& c : cases) {
        SCOPED_TRACE(c.name);
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, c.input,
            dir.file(QStringLiteral("out.wav")), AudioFormat::wav,
            settings(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16));
        const auto error = audiotest::conversionError(failure);
        ASSERT_TRUE(error) << audiotest::describe(failure);
        EXPECT_EQ(error->errorCase(), Case::invalidFileStructure);
        EXPECT_EQ(error->recoverySuggestion(), c.suggestion);
    }
}
