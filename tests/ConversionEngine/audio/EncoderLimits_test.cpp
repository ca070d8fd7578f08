// What an encoder cannot take: a kept source rate the codec cannot code
// gives way to the chosen rate, and AAC and HE-AAC code the chosen bit rate,
// or the nearest one they can.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"
#include "HeAacConsoleLines.h"
#include "LogCapture.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "platform/foundation/Console.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

using namespace ConversionEngine;
using platform::foundation::Console;

// Writes a test sound of the given rate, channel count, length and signal at amplitude 0.3 into
// `dir` under `name`, and returns the path `makeAudioFile` gives back; each test below that needs
// a plain source goes through it.
QString tone(const testsupport::TempDir& dir, const QString& name, int rate, int channels,
    double seconds, testsupport::Signal signal = testsupport::Signal::Sine)
{
    testsupport::AudioFixtureOptions options;
    options.sampleRate = rate;
    options.channels = channels;
    options.durationSeconds = seconds;
    options.signal = signal;
    options.amplitude = 0.3;
    return testsupport::makeAudioFile(dir.file(name), options);
}

// Each case starts from a source whose rate the codec cannot code and passes the codec a different
// chosen rate; the conversion must still succeed, say so in exactly the line given, write the
// chosen rate, and keep the sound's length.
TEST(EncoderLimits, ASourceRateTheCodecCannotCodeGivesWayToTheChosenRate)
{
    struct Case {
        const char* name;
        int sourceRate;
        AudioCodec codec;
        SampleRate chosen;
        const char* line;
    };
    // The third source rate is built as 96000 - 8000 = 88000, and that figure is what the expected
    // line names.
    const Case cases[] = {
        { "AAC from 192 kHz", 192000, AudioCodec::aac, SampleRate::rate48000,
            "⚠️ AAC cannot code the source's 192000 Hz - using the chosen 48000 Hz" },
        { "HE-AAC from 8 kHz", 8000, AudioCodec::heAac, SampleRate::rate44100,
            "⚠️ HE-AAC cannot code the source's 8000 Hz - using the chosen 44100 Hz" },
        { "HE-AAC v2 from 96 kHz", 96000 - 8000, AudioCodec::heAacV2, SampleRate::rate48000,
            "⚠️ HE-AAC v2 cannot code the source's 88000 Hz - using the chosen 48000 Hz" },
    };
    // Each case gets its own TempDir, so the fixed names in.wav and out.m4a never meet a file from
    // an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString input = tone(dir, QStringLiteral("in.wav"), c.sourceRate, 2, 0.5);
        const QString output = dir.file(QStringLiteral("out.m4a"));
        // The capture is opened before the conversion runs, so the warning the conversion prints
        // falls inside it; it closes at the end of each pass.
        Console::Capture console;
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(
            converter, input, output, AudioFormat::m4a, audiotest::settings(c.codec, c.chosen));
        // A fatal assertion returns from the whole test function, so a failed conversion ends the
        // remaining cases too, not only this one.
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_TRUE(console.contains(QString::fromUtf8(c.line)))
            << console.lines().join(u'\n').toStdString();
        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        // rawValue of a SampleRate is its rate in Hz, as the fixture options use it, so rate48000
        // must probe as 48000.
        EXPECT_EQ(facts.sampleRate, static_cast<int>(rawValue(c.chosen)));
        // Changing the rate must neither drop nor add sound: 0.5 s in, 0.5 ± 0.1 s out.
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(), 0.5, 0.1);
    }
}

// FFmpeg's AAC encoder codes at most 6 bits per sample and channel: at 8 or
// 22.05 kHz less than the usual rates. A rate above that, set or by default,
// is lowered to it and said so, and the encoder is never asked for more, so
// FFmpeg has nothing to say. The file declares the rate said, and its data
// stay within it even on broadband noise.
TEST(EncoderLimits, AnAacBitRateAboveTheEncodersMostIsLoweredToItAndSaid)
{
    // The ceiling in the cases is 6 bits per sample and channel: 8000 Hz × 1 × 6 = 48000, stereo
    // 96000, 22050 × 6 = 132300, doubled 264600, and 44100 × 1 × 6 = 264600 again.
    struct Case {
        const char* name;
        int sourceRate;
        int channels;
        // std::nullopt leaves the bit rate to the converter's default; the second case shows that
        // default stated as 256 kb/s at 8 kHz mono.
        std::optional<AudioBitrate> bitRate;
        const char* line; // nullptr: the rate fits, and no line is said
        // The maximum bit rate the file must declare, in bits per second: the lowered rate, or the
        // requested one when it fits, as 128000 < 132300 in the last case.
        int64_t declared;
    };
    const Case cases[] = {
        { "8 kHz mono, 128 kb/s", 8000, 1, AudioBitrate::kbps128,
            "⚠️ AAC cannot code 128 kb/s for 1 channel(s) at 8000 Hz - using 48 kb/s", 48000 },
        { "8 kHz mono, the default rate", 8000, 1, std::nullopt,
            "⚠️ AAC cannot code 256 kb/s for 1 channel(s) at 8000 Hz - using 48 kb/s", 48000 },
        { "8 kHz stereo, 320 kb/s", 8000, 2, AudioBitrate::kbps320,
            "⚠️ AAC cannot code 320 kb/s for 2 channel(s) at 8000 Hz - using 96 kb/s", 96000 },
        { "22.05 kHz mono, 256 kb/s", 22050, 1, AudioBitrate::kbps256,
            "⚠️ AAC cannot code 256 kb/s for 1 channel(s) at 22050 Hz - using 132.3 kb/s",
            132300 },
        { "22.05 kHz stereo, 320 kb/s", 22050, 2, AudioBitrate::kbps320,
            "⚠️ AAC cannot code 320 kb/s for 2 channel(s) at 22050 Hz - using 264.6 kb/s",
            264600 },
        { "44.1 kHz mono, 320 kb/s", 44100, 1, AudioBitrate::kbps320,
            "⚠️ AAC cannot code 320 kb/s for 1 channel(s) at 44100 Hz - using 264.6 kb/s",
            264600 },
        { "22.05 kHz mono, 128 kb/s", 22050, 1, AudioBitrate::kbps128, nullptr, 128000 },
    };
    // One TempDir serves every case; `index` numbers the inputs and outputs so no case reads or
    // overwrites another's file.
    testsupport::TempDir dir;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AudioFixtureOptions noise;
        noise.sampleRate = c.sourceRate;
        noise.channels = c.channels;
        noise.durationSeconds = 1.0;
        noise.signal = testsupport::Signal::Noise;
        // Independent noise in each channel leaves the encoder no redundancy between channels to
        // exploit, so it is pushed towards the ceiling.
        noise.distinctChannels = true;
        const QString input
            = testsupport::makeAudioFile(dir.file(QStringLiteral("in%1.wav").arg(index)), noise);
        const QString output = dir.file(QStringLiteral("out%1.m4a").arg(index++));
        Console::Capture console;
        // Collects what FFmpeg itself logs during this case; the check below requires it to stay
        // empty, since the encoder must never be asked for more than it can code.
        const enginetests::FFmpegLines ffmpeg;
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, input, output,
            AudioFormat::m4a,
            audiotest::settings(AudioCodec::aac, SampleRate::rate44100, std::nullopt, c.bitRate));
        ASSERT_FALSE(failure) << audiotest::describe(failure);

        EXPECT_TRUE(ffmpeg.lines().isEmpty()) << ffmpeg.lines().join(u'\n').toStdString();
        // Only lines containing this prefix are kept and compared as a list, so a duplicated
        // warning fails just as a missing one does.
        const QStringList lowered
            = console.lines().filter(QStringLiteral("⚠️ AAC cannot code"));
        if (c.line)
            EXPECT_EQ(lowered, QStringList { QString::fromUtf8(c.line) });
        else
            EXPECT_TRUE(lowered.isEmpty()) << lowered.join(u'\n').toStdString();

        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_EQ(facts.sampleRate, c.sourceRate);
        EXPECT_EQ(facts.channels, c.channels);
        // The declared maximum must equal the figure the warning states, e.g. 48000 for "using 48
        // kb/s".
        EXPECT_EQ(audiotest::declaredMaxBitRate(output), c.declared);
        // The measured audio bit rate may exceed the declared maximum by at most 2 %: at most
        // 48960 b/s when 48000 is declared.
        EXPECT_LE(audiotest::audioBitRate(output), double(c.declared) * 1.02);
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(), 1.0, 0.05);
    }
}

// The figures a user reads from the file: the chosen rate within 15 %.
TEST(EncoderLimits, HeAacCodesTheChosenBitRate)
{
    // `kilobits` is the rate the file must carry, in kb/s, matched within 15 %.
    struct Case {
        const char* name;
        AudioCodec codec;
        SampleRate rate;
        AudioBitrate bitRate;
        double kilobits;
    };
    const Case cases[] = {
        { "HE-AAC v2 24k/48", AudioCodec::heAacV2, SampleRate::rate48000, AudioBitrate::kbps24,
            24 },
        { "HE-AAC 48k/44.1", AudioCodec::heAac, SampleRate::rate44100, AudioBitrate::kbps48, 48 },
    };
    testsupport::TempDir dir;
    // One 8-second 48 kHz stereo noise source serves both cases; the 44.1 kHz case is resampled on
    // the way.
    const QString input
        = tone(dir, QStringLiteral("in.wav"), 48000, 2, 8.0, testsupport::Signal::Noise);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing '/' turns the case name into a plain file name: "HE-AAC v2 24k/48" becomes
        // "HE-AAC v2 24k-48.m4a".
        const QString output = dir.file(QString::fromLatin1(c.name).replace(u'/', u'-') + ".m4a");
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, input, output,
            AudioFormat::m4a, audiotest::settings(c.codec, c.rate, std::nullopt, c.bitRate));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        const double seconds = audiotest::decodeSound(output).seconds();
        // At least 7.5 s must decode before the division below, so a short or empty file fails
        // here and is not measured.
        ASSERT_GT(seconds, 7.5);
        // The rate the whole file carries, container included: at 24 kb/s, 8 s make 192 kbit,
        // about 24000 bytes; 15 % then allows 20.4 to 27.6 kb/s.
        const double kilobits = static_cast<double>(QFileInfo(output).size()) * 8 / 1000 / seconds;
        EXPECT_NEAR(kilobits, c.kilobits, c.kilobits * 0.15);
    }
}

// A rate above what the encoder really writes is lowered, and said so with
// the rate it is set to; on broadband noise the file carries that rate.
TEST(EncoderLimits, AnHeAacBitRateBeyondWhatTheEncoderCodesMovesToTheNearest)
{
    struct Case {
        const char* name;
        AudioCodec codec;
        SampleRate rate;
        const char* line;
        double kilobits;
    };
    // Every case requests 256 kb/s; `kilobits` is both the rate the warning names and the rate the
    // file must carry within 10 %.
    const Case cases[] = {
        { "HE-AAC 256k/44.1", AudioCodec::heAac, SampleRate::rate44100,
            "⚠️ HE-AAC cannot code 256 kb/s for 2 channel(s) at 44100 Hz - using 224.5 kb/s",
            224.5 },
        { "HE-AAC v2 256k/44.1", AudioCodec::heAacV2, SampleRate::rate44100,
            "⚠️ HE-AAC v2 cannot code 256 kb/s for 2 channel(s) at 44100 Hz - using 122.57 "
            "kb/s",
            122.57 },
        { "HE-AAC v2 256k/48", AudioCodec::heAacV2, SampleRate::rate48000,
            "⚠️ HE-AAC v2 cannot code 256 kb/s for 2 channel(s) at 48000 Hz - using 133.1 kb/s",
            133.1 },
    };
    testsupport::TempDir dir;
    // Broadband in both channels, each its own: as much as a stereo core can spend.
    testsupport::AudioFixtureOptions noise;
    noise.durationSeconds = 4.0;
    noise.signal = testsupport::Signal::Noise;
    noise.distinctChannels = true;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), noise);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file(QString::fromLatin1(c.name).replace(u'/', u'-') + ".m4a");
        Console::Capture console;
        AudioConverter converter;
        const std::exception_ptr failure
            = audiotest::convert(converter, input, output, AudioFormat::m4a,
                audiotest::settings(c.codec, c.rate, std::nullopt, AudioBitrate::kbps256));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_TRUE(console.contains(QString::fromUtf8(c.line)))
            << console.lines().join(u'\n').toStdString();
        const double seconds = audiotest::decodeSound(output).seconds();
        ASSERT_GT(seconds, 3.5);
        const double kilobits = static_cast<double>(QFileInfo(output).size()) * 8 / 1000 / seconds;
        // The tolerance here is 10 %, tighter than the 15 % above: the lowered rate has to match
        // what is written.
        EXPECT_NEAR(kilobits, c.kilobits, c.kilobits * 0.10);
    }
}

// What the console says an HE-AAC stream carries is what the file carries.
// The core's spending depends on the sound: on noise alike in both channels
// it codes little more than one, so a rate it cannot reach is said after the
// encoding; on noise of its own in each channel it reaches its ceiling, and
// a rate above that is said before. Never is a rate lowered silently.
TEST(EncoderLimits, TheHeAacRateTheConsoleStatesIsTheRateWritten)
{
    testsupport::TempDir dir;
    struct Sound {
        const char* name;
        bool distinctChannels;
    };
    // Identical channels let the core code little more than one channel; distinct ones make it
    // spend on both, so the rate the console states arrives at a different point.
    const Sound sounds[] = { { "alike channels", false }, { "distinct channels", true } };
    const AudioBitrate bitRates[] = { AudioBitrate::kbps64, AudioBitrate::kbps128,
        AudioBitrate::kbps192, AudioBitrate::kbps256 };
    // The last figure in kb/s that an HE-AAC line states.
    const QRegularExpression figure(QStringLiteral("([0-9]+(?:\\.[0-9]+)?) kb/s"));
    for (const Sound& sound : sounds) {
        // The fixture is made at the output rate, so nothing is resampled and only the bit rate
        // and the sound vary.
        for (const SampleRate rate : { SampleRate::rate44100, SampleRate::rate48000 }) {
            testsupport::AudioFixtureOptions noise;
            noise.sampleRate = static_cast<int>(rawValue(rate));
            noise.durationSeconds = 3.0;
            noise.signal = testsupport::Signal::Noise;
            noise.distinctChannels = sound.distinctChannels;
            const QString input
                = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), noise);
            for (const AudioBitrate bitRate : bitRates) {
                // rawValue of an AudioBitrate is in bits per second: kbps128 gives 128000 / 1000 =
                // 128 kb/s.
                const double requested = static_cast<double>(rawValue(bitRate)) / 1000;
                SCOPED_TRACE(std::string(sound.name) + ", " + std::to_string(noise.sampleRate)
                    + " Hz, " + std::to_string(int(requested)) + " kb/s");
                const QString output = dir.file(QStringLiteral("out.m4a"));
                // The previous conversion's out.m4a is removed first, so the size measured below
                // can only come from this conversion.
                QFile::remove(output);
                Console::Capture console;
                AudioConverter converter;
                const std::exception_ptr failure
                    = audiotest::convert(converter, input, output, AudioFormat::m4a,
                        audiotest::settings(AudioCodec::heAac, rate, std::nullopt, bitRate));
                ASSERT_FALSE(failure) << audiotest::describe(failure);

                // With no HE-AAC warning at all, the rate requested is what the console states and
                // must be what is written.
                double said = requested;
                // Every HE-AAC warning line is read in order, and a later line overwrites the
                // figure of an earlier one, so the last such line decides `said`.
                for (const QString& line : console.lines()) {
                    if (!line.startsWith(QStringLiteral("⚠️ HE-AAC ")))
                        continue;
                    QRegularExpressionMatchIterator matches = figure.globalMatch(line);
                    while (matches.hasNext()) {
                        const QRegularExpressionMatch match = matches.next();
                        // "cannot code 256 kb/s ... - using 224.5 kb/s": the rate set;
                        // "wrote 130.1 kb/s, less than ...": the rate written.
                        if (line.contains(QStringLiteral(" wrote ")) || !matches.hasNext()) {
                            // For "cannot code 256 kb/s … - using 224.5 kb/s", 256 is skipped
                            // because another figure follows, and 224.5, the last one, is taken;
                            // on a " wrote " line the first figure is taken at once.
                            said = match.captured(1).toDouble();
                            break;
                        }
                    }
                }
                const double seconds = audiotest::decodeSound(output).seconds();
                // Guards the division below against a short or empty file: 3 s of source must
                // decode to more than 2.5 s.
                ASSERT_GT(seconds, 2.5);
                const double written
                    = static_cast<double>(QFileInfo(output).size()) * 8 / 1000 / seconds;
                // The stated rate must lie within 10 % of the written one, e.g. 224.5 kb/s stated
                // allows 204.1 to 249.4 kb/s written.
                EXPECT_NEAR(said, written, written * 0.10)
                    << console.lines().join(u'\n').toStdString();
            }
        }
    }
}

// The codec and rate the console states are the file's, whatever the sound
// and the channels: a mono source asked for HE-AAC v2 is said to be HE-AAC
// from its first figure on, and a rate written more than a tenth away from
// the rate set is said.
TEST(EncoderLimits, EveryHeAacLineNamesTheCodecAndRateWritten)
{
    // Mono, stereo, noise and speech cases, each with the profile FFmpeg must report; a mono
    // source asked for HE-AAC v2 must come out as plain HE-AAC.
    struct Case {
        const char* name;
        AudioCodec codec;
        SampleRate rate;
        AudioBitrate bitRate;
        int channels;
        testsupport::Signal signal;
        bool distinctChannels;
        const char* profile; // as FFmpeg names the file's
    };
    using testsupport::Signal;
    const Case cases[] = {
        { "distinct stereo noise, HE-AAC 256k/48", AudioCodec::heAac, SampleRate::rate48000,
            AudioBitrate::kbps256, 2, Signal::Noise, true, "HE-AAC" },
        { "distinct stereo noise, HE-AAC 256k/44.1", AudioCodec::heAac, SampleRate::rate44100,
            AudioBitrate::kbps256, 2, Signal::Noise, true, "HE-AAC" },
        { "mono noise, HE-AAC 256k/48", AudioCodec::heAac, SampleRate::rate48000,
            AudioBitrate::kbps256, 1, Signal::Noise, false, "HE-AAC" },
        { "mono noise, HE-AAC 256k/44.1", AudioCodec::heAac, SampleRate::rate44100,
            AudioBitrate::kbps256, 1, Signal::Noise, false, "HE-AAC" },
        { "mono noise, HE-AAC v2 256k/48", AudioCodec::heAacV2, SampleRate::rate48000,
            AudioBitrate::kbps256, 1, Signal::Noise, false, "HE-AAC" },
        { "stereo speech, HE-AAC v2 32k/48", AudioCodec::heAacV2, SampleRate::rate48000,
            AudioBitrate::kbps32, 2, Signal::Speech, false, "HE-AACv2" },
        { "stereo speech, HE-AAC v2 48k/48", AudioCodec::heAacV2, SampleRate::rate48000,
            AudioBitrate::kbps48, 2, Signal::Speech, false, "HE-AACv2" },
        { "stereo speech, HE-AAC 32k/48", AudioCodec::heAac, SampleRate::rate48000,
            AudioBitrate::kbps32, 2, Signal::Speech, false, "HE-AAC" },
        { "mono speech, HE-AAC 32k/48", AudioCodec::heAac, SampleRate::rate48000,
            AudioBitrate::kbps32, 1, Signal::Speech, false, "HE-AAC" },
    };
    testsupport::TempDir dir;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AudioFixtureOptions options;
        options.sampleRate = static_cast<int>(rawValue(c.rate));
        options.channels = c.channels;
        options.durationSeconds = 4.0;
        options.signal = c.signal;
        // Speech is made at amplitude 0.5, noise at 0.3.
        options.amplitude = c.signal == Signal::Speech ? 0.5 : 0.3;
        options.distinctChannels = c.distinctChannels;
        const QString input
            = testsupport::makeAudioFile(dir.file(QStringLiteral("in%1.wav").arg(index)), options);
        const QString output = dir.file(QStringLiteral("out%1.m4a").arg(index++));
        Console::Capture console;
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, input, output,
            AudioFormat::m4a, audiotest::settings(c.codec, c.rate, std::nullopt, c.bitRate));
        ASSERT_FALSE(failure) << audiotest::describe(failure);

        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_EQ(facts.profileName, QLatin1String(c.profile));
        // audioBitRate returns bits per second; dividing by 1000 puts it in the kb/s units the
        // console uses.
        const double written = audiotest::audioBitRate(output) / 1000;
        // Reads the codec names and the stated rate from the console lines; `kilobits` is optional
        // and is empty when no line states a rate.
        const audiotest::StatedHeAacRate stated = audiotest::statedHeAacRate(console.lines());
        const std::string said = console.lines().join(u'\n').toStdString() + "\nwritten "
            + std::to_string(written) + " kb/s";
        // Stores the whole console log and the written rate in the test report under the case
        // name, so they can be read even when every check passes.
        RecordProperty(c.name, said);
        // FFmpeg spells the profile "HE-AACv2", while the console says "HE-AAC v2"; this maps the
        // file's profile to the console's spelling.
        const QString named
            = facts.profileName == QLatin1String("HE-AACv2") ? "HE-AAC v2" : "HE-AAC";
        // Every codec named on any console line must be the file's; with no HE-AAC line, nothing
        // is compared here.
        for (const QString& codec : stated.codecs)
            EXPECT_EQ(codec, named) << said;
        // Without a stated rate, the requested one stands in, e.g. kbps32 gives 32 kb/s; either
        // way it must be within 10 % of what was written.
        const double kilobits
            = stated.kilobits.value_or(static_cast<double>(rawValue(c.bitRate)) / 1000);
        EXPECT_NEAR(kilobits, written, written * 0.10) << said;
    }
}

} // namespace
