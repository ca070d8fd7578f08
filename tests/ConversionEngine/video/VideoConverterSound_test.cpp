// The sound of video outputs: the chosen codec, rate, depth or bit rate and
// level target, read back from the written files.
#include "AudioDecodeBack.h"
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "HeAacConsoleLines.h"
#include "LevelTestSignals.h"
#include "LogCapture.h"
#include "VideoConverterTestSupport.h"
#include "platform/foundation/Console.h"
#include "support/RecordingFixtures.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <QFile>

#include <cmath>

using namespace videotest;
using platform::foundation::Console;
using testsupport::VideoFixtureOptions;

namespace
{

// The container's default video settings are kept, and only the sound encoding is replaced;
// passthrough stays as videoSettings left it.
VideoConversionSettings withSound(VideoFormat container, AudioSettings sound)
{
    VideoConversionSettings settings = videoSettings(container);
    settings.sound.encoding = sound;
    return settings;
}

// Depth applies to PCM and bit rate to lossy codecs, and either may be nullopt. The level target
// defaults to none.
AudioSettings encoding(AudioCodec codec, SampleRate rate, std::optional<BitDepth> depth,
    std::optional<AudioBitrate> bitrate, AudioLevelTarget level = AudioLevelTarget::none())
{
    return AudioSettings { codec, rate, depth, bitrate, level };
}

// Measures integrated loudness in LUFS over the whole decoded sound, using the decode's own
// samples, rate and channel count.
float loudnessOf(const audiotest::DecodedSound& sound)
{
    return IntegratedLoudnessAnalyzer::analyze(
        LevelTestSignals::bufferSource(sound.samples, sound.sampleRate, sound.channels))
        .integratedLUFS;
}

// The payloads of the first audio stream's packets, in file order.
std::vector<QByteArray> audioPackets(const QString& path)
{
    std::vector<QByteArray> packets;
    // A file that cannot be opened gives an empty list. A file with no audio stream leaves index
    // negative, so the loop reads nothing and the list is again empty.
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return packets;
    // Stream info is probed so that av_find_best_stream can choose the audio stream; the probe's
    // result is not checked.
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    // Packets of other streams are read and dropped. A payload is copied into a QByteArray before
    // av_packet_unref releases it, so the same packet can be reused for the next read.
    while (index >= 0 && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == index)
            packets.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets;
}

// The fixture adds the loud two-second source that most of these tests convert.
class VideoConverterSoundTest : public VideoConverterTest
{
protected:
    // A 2 s clip with a 44.1 kHz stereo AAC tone far louder than broadcast level.
    QString loudClip()
    {
        // At 25 fps two seconds is 50 frames, the count a later test checks.
        VideoFixtureOptions options;
        options.durationSeconds = 2.0;
        options.withAudio = true;
        options.audioSampleRate = 44100;
        return source(QStringLiteral("loud.mp4"), options);
    }
};

TEST_F(VideoConverterSoundTest, ChosenCodecRateDepthAndLoudnessReachTheOutput)
{
    const QString input = loudClip();
    const QString output = dir.file(QStringLiteral("pcm.mov"));
    Console::Capture console;
    // The source is far louder than the -23 LUFS target, so meeting the target shows that gain was
    // really applied.
    const std::exception_ptr failure = convert(input, output,
        withSound(VideoFormat::mov,
            encoding(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth24, std::nullopt,
                AudioLevelTarget::integratedLUFS(-23.0f))));
    ASSERT_FALSE(failure) << describe(failure).toStdString();

    const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    // The check uses a prefix so that 24-bit PCM of either byte order passes.
    EXPECT_TRUE(facts.codecName.startsWith(QLatin1String("pcm_s24")))
        << facts.codecName.toStdString();
    EXPECT_EQ(facts.sampleRate, 48000);
    EXPECT_EQ(facts.channels, 2);

    const audiotest::DecodedSound sound = audiotest::decodeSound(output);
    ASSERT_TRUE(sound.ok());
    EXPECT_NEAR(loudnessOf(sound), -23.0, 0.2);
    // Picture and sound keep one length.
    const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
    ASSERT_TRUE(video.ok());
    // The sound's length must come within 0.1 s of the frame count divided by 25 fps.
    EXPECT_NEAR(sound.seconds(), video.frameCount() / 25.0, 0.1);
    EXPECT_TRUE(console.contains(QStringLiteral("🎵 Output Audio: 2 ch, 48000 Hz, PCM 24-bit")))
        << console.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(VideoConverterSoundTest, EachOfferedCodecIsWrittenAsChosen)
{
    const QString input = loudClip();
    struct Case {
        const char* name;
        VideoFormat container;
        AudioSettings sound;
        const char* codecName;
        const char* profileName; // empty: not looked at
        int sampleRate;
        double bitRate; // 0: not looked at
    };
    const Case cases[] = {
        { "alac.mp4", VideoFormat::mp4,
            encoding(AudioCodec::alac, SampleRate::rate48000, std::nullopt, std::nullopt), "alac",
            "", 48000, 0 },
        { "aac.mp4", VideoFormat::mp4,
            encoding(AudioCodec::aac, SampleRate::rate44100, std::nullopt, AudioBitrate::kbps128),
            "aac", "LC", 44100, 0 }, // FFmpeg's AAC spends less than asked on a pure tone
        { "heaac.mov", VideoFormat::mov,
            encoding(AudioCodec::heAac, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps64),
            "aac", "HE-AAC", 48000, 64000 },
        { "heaacv2.mp4", VideoFormat::mp4,
            encoding(
                AudioCodec::heAacV2, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps32),
            "aac", "HE-AACv2", 48000, 32000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file(QString::fromLatin1(c.name));
        const std::exception_ptr failure = convert(input, output, withSound(c.container, c.sound));
        ASSERT_FALSE(failure) << describe(failure).toStdString();
        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_EQ(facts.codecName, QLatin1String(c.codecName));
        // An empty profileName fails this first-character test, so the profile check is skipped.
        if (*c.profileName) {
            EXPECT_EQ(facts.profileName, QLatin1String(c.profileName));
        }
        EXPECT_EQ(facts.sampleRate, c.sampleRate);
        EXPECT_EQ(facts.channels, 2);
        if (c.bitRate > 0) {
            // The rate must be within 15 % of the request, so 64 kbit/s HE-AAC may come out
            // between 54.4 and 73.6 kbit/s.
            EXPECT_NEAR(audiotest::audioBitRate(output), c.bitRate, c.bitRate * 0.15);
        }
        // Every output keeps the clip's 50 frames, whatever codec the sound uses.
        EXPECT_EQ(testsupport::decodeVideo(output).frameCount(), 50u);
    }
}

// HE-AAC v2 is described by its core, one channel that parametric stereo
// decodes to two: the QuickTime muxer has the layout it writes a channel box
// for, and the box agrees with the stream. Neither writing the file nor
// reading it back makes FFmpeg say anything, and it plays in stereo.
TEST_F(VideoConverterSoundTest, HeAacSoundIsWrittenAndReadBackWithoutFFmpegLines)
{
    const QString input = loudClip();
    struct Case {
        const char* name;
        VideoFormat container;
        AudioSettings sound;
        const char* profileName;
    };
    const Case cases[] = {
        { "heaacv2.mov", VideoFormat::mov,
            encoding(
                AudioCodec::heAacV2, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps32),
            "HE-AACv2" },
        { "heaacv2.mp4", VideoFormat::mp4,
            encoding(
                AudioCodec::heAacV2, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps32),
            "HE-AACv2" },
        { "heaac.mov", VideoFormat::mov,
            encoding(AudioCodec::heAac, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps64),
            "HE-AAC" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file(QString::fromLatin1(c.name));
        // FFmpegLines collects what FFmpeg logs while it exists. It is cleared after the write, so
        // the last check covers only probing and decoding.
        enginetests::FFmpegLines ffmpeg;
        const std::exception_ptr failure = convert(input, output, withSound(c.container, c.sound));
        ASSERT_FALSE(failure) << describe(failure).toStdString();
        EXPECT_TRUE(ffmpeg.lines().isEmpty()) << ffmpeg.lines().join(u'\n').toStdString();
        ffmpeg.clear();

        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_EQ(facts.profileName, QLatin1String(c.profileName));
        // Probe and decode must both report two channels although the core stream is one channel.
        EXPECT_EQ(facts.channels, 2);
        const audiotest::DecodedSound sound = audiotest::decodeSound(output);
        ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
        EXPECT_EQ(sound.channels, 2);
        // The length must be 2.0 s within 50 ms, so priming and padding must not show in the
        // decoded length.
        EXPECT_NEAR(sound.seconds(), 2.0, 0.05);
        // The second channel must carry the tone, so the stereo is not a copy into a silent pair.
        EXPECT_GT(sound.rms(1), 0.05);
        EXPECT_TRUE(ffmpeg.lines().isEmpty())
            << "reading back: " << ffmpeg.lines().join(u'\n').toStdString();
    }
}

// A video output's name states the rate chosen: sound at 22.05 or 88.2 kHz
// takes it, where an audio output would keep the source's rate.
TEST_F(VideoConverterSoundTest, SoundAtHalfOrTwiceTheCdRateTakesTheChosenRate)
{
    struct Case {
        const char* name;
        int sourceRate;
        VideoFormat container;
        AudioSettings sound;
        const char* codecPrefix;
    };
    const Case cases[] = {
        { "pcm24.mov", 22050, VideoFormat::mov,
            encoding(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth24, std::nullopt),
            "pcm_s24" },
        { "aac.mov", 22050, VideoFormat::mov,
            encoding(AudioCodec::aac, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps256),
            "aac" },
        { "aac.mp4", 22050, VideoFormat::mp4,
            encoding(AudioCodec::aac, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps256),
            "aac" },
        { "from88.mov", 88200, VideoFormat::mov,
            encoding(AudioCodec::aac, SampleRate::rate44100, std::nullopt, AudioBitrate::kbps256),
            "aac" },
    };
    for (const Case& c : cases) {
        // The trace names the source rate because three cases share the 22.05 kHz source.
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.sourceRate) + " Hz");
        VideoFixtureOptions options;
        options.durationSeconds = 1.0;
        options.withAudio = true;
        options.audioSampleRate = c.sourceRate;
        // The source's name carries its rate, so each rate gets its own fixture file.
        const QString input = source(QStringLiteral("src%1.mp4").arg(c.sourceRate), options);
        const QString output = dir.file(QString::fromLatin1(c.name));
        Console::Capture console;
        const std::exception_ptr failure = convert(input, output, withSound(c.container, c.sound));
        ASSERT_FALSE(failure) << describe(failure).toStdString();

        // rawValue gives the rate in Hz, for example 48000 for rate48000. Both the probed and the
        // decoded rate must equal it.
        const int chosen = static_cast<int>(rawValue(c.sound.sampleRate));
        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_TRUE(facts.codecName.startsWith(QLatin1String(c.codecPrefix)))
            << facts.codecName.toStdString();
        EXPECT_EQ(facts.sampleRate, chosen);
        const audiotest::DecodedSound sound = audiotest::decodeSound(output);
        ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
        EXPECT_EQ(sound.sampleRate, chosen);
        EXPECT_NEAR(sound.seconds(), 1.0, 0.1);
        // The tone survives the change of rate.
        EXPECT_GT(sound.rms(0), 0.1);
        // Exactly one output-audio line names the chosen rate, so the rate is announced once.
        EXPECT_EQ(console.lines()
                      .filter(QStringLiteral("🎵 Output Audio: 2 ch, %1 Hz, ").arg(chosen))
                      .size(),
            1)
            << console.lines().join(QLatin1Char('\n')).toStdString();
    }
}

// HE-AAC v2 asked for a mono source: the output is HE-AAC, and so is every
// line that gives its figures, the last of which is the rate written.
TEST_F(VideoConverterSoundTest, HeAacV2OfAMonoSourceIsSaidToBeHeAac)
{
    VideoFixtureOptions options;
    options.durationSeconds = 2.0;
    options.withAudio = true;
    options.audioChannels = 1;
    const QString input = source(QStringLiteral("mono.mp4"), options);
    const QString output = dir.file(QStringLiteral("mono.mov"));
    Console::Capture console;
    const std::exception_ptr failure = convert(input, output,
        withSound(VideoFormat::mov,
            encoding(
                AudioCodec::heAacV2, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps256)));
    ASSERT_FALSE(failure) << describe(failure).toStdString();
    const std::string said = console.lines().join(QLatin1Char('\n')).toStdString();

    const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_EQ(facts.profileName, QLatin1String("HE-AAC"));
    // The mono source stays one channel, and the profile written drops to HE-AAC.
    EXPECT_EQ(facts.channels, 1);
    EXPECT_EQ(
        console.lines().filter(QStringLiteral("🎵 Output Audio: 1 ch, 48000 Hz, HE-AAC ")).size(), 1)
        << said;
    // statedHeAacRate pulls from the console the codec names and the kilobit rate the lines state.
    // Every codec it finds must be HE-AAC.
    const audiotest::StatedHeAacRate stated = audiotest::statedHeAacRate(console.lines());
    EXPECT_FALSE(stated.codecs.isEmpty()) << said;
    for (const QString& codec : stated.codecs)
        EXPECT_EQ(codec, QLatin1String("HE-AAC")) << said;
    // audioBitRate is in bits per second, so dividing by 1000 gives kilobits to compare with the
    // stated figure, within 10 %.
    const double written = audiotest::audioBitRate(output) / 1000;
    ASSERT_TRUE(stated.kilobits.has_value()) << said;
    EXPECT_NEAR(*stated.kilobits, written, written * 0.10) << said;
}

TEST_F(VideoConverterSoundTest, PeakTargetHoldsOnTheVideosSound)
{
    const QString input = loudClip();
    const QString output = dir.file(QStringLiteral("peak.mov"));
    const std::exception_ptr failure = convert(input, output,
        withSound(VideoFormat::mov,
            encoding(AudioCodec::pcm, SampleRate::rate96000, BitDepth::depth24, std::nullopt,
                AudioLevelTarget::dbFS(-6.0f))));
    ASSERT_FALSE(failure) << describe(failure).toStdString();
    const audiotest::DecodedSound sound = audiotest::decodeSound(output);
    ASSERT_TRUE(sound.ok());
    EXPECT_EQ(sound.sampleRate, 96000);
    // Peak in dBFS is 20 log10 of the peak amplitude; a peak of 0.5 gives about -6.02.
    EXPECT_NEAR(20.0 * std::log10(sound.peak()), -6.0, 0.3);
}

TEST_F(VideoConverterSoundTest, ACodecTheContainerCannotHoldBecomesAacWithAConsoleLine)
{
    const QString input = loudClip();
    const QString output = dir.file(QStringLiteral("pcm.mp4"));
    Console::Capture console;
    const std::exception_ptr failure = convert(input, output,
        withSound(VideoFormat::mp4,
            encoding(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16, std::nullopt)));
    ASSERT_FALSE(failure) << describe(failure).toStdString();
    // The conversion still succeeds, and the PCM that was asked for comes out as AAC.
    EXPECT_EQ(audiotest::probeAudio(output).codecName, QLatin1String("aac"));
    EXPECT_TRUE(
        console.contains(QStringLiteral("⚠️ MP4 cannot hold PCM sound - encoding AAC instead")))
        << console.lines().join(QLatin1Char('\n')).toStdString();
}

// A picture is never lost for its sound. A second of picture beside a few
// milliseconds of sound keeps both: the sound as long as it was where the
// edit list is honoured to the sample, its tone from the first sample as
// FFmpeg presents it by default, and a second conversion of the file keeps
// it. Half a millisecond at 48 kHz, which after the encoder's priming the
// file's millisecond clock cannot show, leaves the picture without a sound
// track, and the console says why.
TEST_F(VideoConverterSoundTest, ATinySoundNeverCostsThePicture)
{
    struct Case {
        const char* name;
        VideoFormat container;
        double soundSeconds;
        AudioCodec codec;
        SampleRate rate;
        bool keepsSound;
    };
    const Case cases[] = {
        { "MP4, 15 ms HE-AAC", VideoFormat::mp4, 0.015, AudioCodec::heAac, SampleRate::rate48000,
            true },
        { "MP4, 3 ms HE-AAC", VideoFormat::mp4, 0.003, AudioCodec::heAac, SampleRate::rate44100,
            true },
        { "MOV, 10 ms HE-AAC", VideoFormat::mov, 0.010, AudioCodec::heAac, SampleRate::rate48000,
            true },
        { "MP4, 15 ms HE-AAC v2", VideoFormat::mp4, 0.015, AudioCodec::heAacV2,
            SampleRate::rate44100, true },
        { "MOV, 1 ms HE-AAC v2", VideoFormat::mov, 0.001, AudioCodec::heAacV2,
            SampleRate::rate44100, true },
        { "MP4, 15 ms AAC", VideoFormat::mp4, 0.015, AudioCodec::aac, SampleRate::rate44100, true },
        { "MP4, 0.5 ms ALAC", VideoFormat::mp4, 0.0005, AudioCodec::alac, SampleRate::rate48000,
            true },
        { "MP4, 0.5 ms AAC", VideoFormat::mp4, 0.0005, AudioCodec::aac, SampleRate::rate48000,
            false },
        { "MP4, 0.5 ms HE-AAC", VideoFormat::mp4, 0.0005, AudioCodec::heAac, SampleRate::rate48000,
            false },
        { "MOV, 0.5 ms HE-AAC v2", VideoFormat::mov, 0.0005, AudioCodec::heAacV2,
            SampleRate::rate48000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFixtureOptions options;
        // The source is a MOV whose PCM sound lasts exactly soundSeconds at the case's rate,
        // beside one second of picture.
        options.container = testsupport::VideoContainer::Mov;
        options.durationSeconds = 1.0;
        options.withAudio = true;
        options.pcmAudio = true;
        options.audioSampleRate = static_cast<int>(rawValue(c.rate));
        options.audioDurationSeconds = c.soundSeconds;
        const QString input = source(QStringLiteral("tiny.mov"), options);
        const QString output = dir.file(QStringLiteral("out.") + fileExtension(c.container));
        Console::Capture console;
        const std::exception_ptr failure = convert(input, output,
            withSound(c.container, encoding(c.codec, c.rate, std::nullopt, std::nullopt)));
        ASSERT_FALSE(failure) << describe(failure).toStdString();
        EXPECT_EQ(testsupport::decodeVideo(output).frameCount(), 25u);
        // heAac names the HE codec for the warning text; the plain AAC cases use the other wording
        // built below.
        const QString heAac = c.codec == AudioCodec::heAac ? QStringLiteral("HE-AAC")
                                                             : QStringLiteral("HE-AAC v2");
        // This is the warning expected only where the sound is dropped. For AAC it says "to keep".
        // For HE-AAC and HE-AAC v2 it adds that AAC keeps sounds from 1 ms.
        const QString tooShort = QStringLiteral("⚠️ Sound of 0.5 ms is too short ")
            + (c.codec == AudioCodec::aac
                    ? QStringLiteral("to keep")
                    : QStringLiteral("for ") + heAac + QStringLiteral(" (AAC keeps sounds from 1 ms)"))
            + QStringLiteral(": the video is written without a sound track");
        if (c.keepsSound) {
            const audiotest::DecodedSound sound = audiotest::decodePresentedSound(output);
            ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
            // With the edit list honoured, the decoded length must be within 1.1 ms of the
            // source's.
            EXPECT_NEAR(sound.seconds(), c.soundSeconds, 0.0011);
            EXPECT_NEAR(sound.rms(0), 0.18, 0.06) << "the tone";
            EXPECT_FALSE(
                console.lines().join(QLatin1Char('\n')).contains(QLatin1String("too short")));

            const audiotest::DecodedSound byDefault = audiotest::decodeSound(output);
            ASSERT_TRUE(byDefault.ok()) << byDefault.error.toStdString();
            // Read the default way, the sound may run longer than the source but not shorter by
            // more than 0.1 ms.
            EXPECT_GE(byDefault.seconds(), c.soundSeconds - 1e-4);
            // The RMS over just the source's length must be at tone level, so the tone starts at
            // the first presented sample.
            EXPECT_NEAR(byDefault.rmsOfFirst(c.soundSeconds), 0.18, 0.06)
                << "the tone from the first sample";

            const QString again = dir.file(QStringLiteral("again.mov"));
            // The output is converted again to 16-bit PCM in a MOV at the same rate, and the tone
            // must survive that second pass.
            const std::exception_ptr againFailure = convert(output, again,
                withSound(VideoFormat::mov,
                    encoding(AudioCodec::pcm, c.rate, BitDepth::depth16, std::nullopt)));
            ASSERT_FALSE(againFailure) << describe(againFailure).toStdString();
            const audiotest::DecodedSound kept = audiotest::decodeSound(again);
            ASSERT_TRUE(kept.ok()) << kept.error.toStdString();
            EXPECT_NEAR(kept.rmsOfFirst(c.soundSeconds), 0.18, 0.06) << "the tone, converted again";
            // The file is removed so that the next case starts without it.
            QFile::remove(again);
        } else {
            // The output has no audio stream at all, while the picture checked above still has its
            // 25 frames.
            EXPECT_FALSE(testsupport::probe(output).first(QStringLiteral("audio")));
            EXPECT_TRUE(console.contains(tooShort))
                << console.lines().join(QLatin1Char('\n')).toStdString();
        }
        // Input and output are removed because every case reuses both names.
        QFile::remove(input);
        QFile::remove(output);
    }
}

TEST_F(VideoConverterSoundTest, HeAacOfMoreThanTwoChannelsIsRefusedBeforeAnyFileExists)
{
    VideoFixtureOptions options;
    options.withAudio = true;
    options.audioChannels = 6;
    const QString input = source(QStringLiteral("surround.mp4"), options);
    const QString output = dir.file(QStringLiteral("surround.mov"));
    const std::exception_ptr failure = convert(input, output,
        withSound(VideoFormat::mov,
            encoding(
                AudioCodec::heAac, SampleRate::rate48000, std::nullopt, AudioBitrate::kbps64)));
    const QString text = describe(failure);
    EXPECT_TRUE(text.contains(QLatin1String("Cannot add writer input - "))) << text.toStdString();
    // The refusal comes before the output file is created.
    EXPECT_FALSE(QFile::exists(output));
}

// 5.1 with its surround pair at the sides, encoded as AAC beside the
// picture: a named 5.1 comes out, and a sound in the left surround stays
// there (AAC's surround pair is the side pair).
TEST_F(VideoConverterSoundTest, SideSurroundsToAacKeepANamedLayoutAndTheirSpeaker)
{
    testsupport::RecordingOptions options;
    options.container = testsupport::VideoContainer::Mov;
    options.width = 64;
    options.height = 48;
    options.sound = testsupport::RecordingSound::Pcm16;
    options.channels = 6;
    options.channelLayoutMask = AV_CH_LAYOUT_5POINT1;
    // Index 4 is the left surround in the source's 5.1(side) order, and the output is checked at
    // the same index.
    options.onlyChannel = 4; // the left surround
    // A 300 Hz sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354, well above the 0.2 threshold.
    options.signal = [](double t) { return 0.5 * std::sin(2 * M_PI * 300 * t); };
    const QString input
        = testsupport::makeRecording(dir.file(QStringLiteral("surround.mov")), options);
    // This guards the fixture: the source really has its surrounds at the sides.
    ASSERT_EQ(audiotest::probeAudio(input).channelLayout, QStringLiteral("5.1(side)"));
    const QString output = dir.file(QStringLiteral("surround-out.mp4"));
    ASSERT_EQ(convert(input, output,
                  withSound(VideoFormat::mp4,
                      encoding(AudioCodec::aac, SampleRate::rate48000, std::nullopt,
                          AudioBitrate::kbps256))),
        nullptr);

    const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
    EXPECT_EQ(facts.channels, 6);
    EXPECT_EQ(facts.channelLayout, QStringLiteral("5.1"));
    const audiotest::DecodedSound sound = audiotest::decodeSound(output);
    ASSERT_EQ(sound.channels, 6);
    for (int channel = 0; channel < 6; ++channel) {
        // Only the surround channel may carry the tone; every other channel must stay below 0.01
        // RMS, so nothing leaks or moves.
        if (channel == options.onlyChannel)
            EXPECT_GT(sound.rms(channel), 0.2) << "channel " << channel;
        else
            EXPECT_LT(sound.rms(channel), 0.01) << "channel " << channel;
    }
}

TEST_F(VideoConverterSoundTest, PassthroughCopiesTheSourcesPacketsUnchanged)
{
    const QString input = loudClip();
    for (const VideoFormat container : { VideoFormat::mp4, VideoFormat::mov }) {
        const QString output = dir.file(container == VideoFormat::mp4 ? QStringLiteral("copy.mp4")
                                                                      : QStringLiteral("copy.mov"));
        VideoConversionSettings settings = videoSettings(container);
        // Passthrough is on even though an encoding with a level target is also set below.
        settings.sound.passthrough = true;
        // A level target asked for alongside is not applied to copied packets.
        settings.sound.encoding = encoding(AudioCodec::pcm, SampleRate::rate48000,
            BitDepth::depth24, std::nullopt, AudioLevelTarget::integratedLUFS(-23.0f));
        Console::Capture console;
        const std::exception_ptr failure = convert(input, output, settings);
        ASSERT_FALSE(failure) << describe(failure).toStdString();

        // The input's packets are the reference; the output must hold the same bytes in the same
        // order.
        const std::vector<QByteArray> source = audioPackets(input);
        ASSERT_FALSE(source.empty());
        EXPECT_EQ(audioPackets(output), source);
        const audiotest::AudioStreamFacts facts = audiotest::probeAudio(output);
        EXPECT_EQ(facts.codecName, QLatin1String("aac"));
        EXPECT_EQ(facts.sampleRate, 44100);
        // Decoded lengths must agree within one 1024-sample AAC frame at 44.1 kHz, about 23.2 ms.
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(),
            audiotest::decodeSound(input).seconds(), 1024.0 / 44100);
        EXPECT_TRUE(console.contains(
            QStringLiteral("🎵 Audio passthrough: copying the source's aac sound unchanged")));
    }
}

TEST_F(VideoConverterSoundTest, PassthroughOfPcmIntoMp4EncodesAacAndSaysWhy)
{
    // A MOV with PCM sound, made by the converter itself.
    const QString input = dir.file(QStringLiteral("pcm-source.mov"));
    // A null exception_ptr converts to false, so ASSERT_FALSE asserts that the PCM source was
    // made.
    ASSERT_FALSE(convert(loudClip(), input,
        withSound(VideoFormat::mov,
            encoding(AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16, std::nullopt))));
    // This guards that the intermediate file really holds 16-bit PCM.
    ASSERT_TRUE(audiotest::probeAudio(input).codecName.startsWith(QLatin1String("pcm_s16")));

    VideoConversionSettings intoMp4 = videoSettings(VideoFormat::mp4);
    intoMp4.sound.passthrough = true;
    Console::Capture console;
    const QString mp4 = dir.file(QStringLiteral("pcm-into.mp4"));
    const std::exception_ptr failure = convert(input, mp4, intoMp4);
    ASSERT_FALSE(failure) << describe(failure).toStdString();
    EXPECT_EQ(audiotest::probeAudio(mp4).codecName, QLatin1String("aac"));
    const QStringList warnings
        = console.lines().filter(QStringLiteral("⚠️ Audio passthrough: "));
    // Exactly one passthrough warning may appear.
    ASSERT_EQ(warnings.size(), 1) << console.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.front().contains(QLatin1String("MP4")));
    EXPECT_TRUE(warnings.front().endsWith(QLatin1String(" - encoding AAC instead")));

    // A MOV holds the PCM as it is.
    VideoConversionSettings intoMov = videoSettings(VideoFormat::mov);
    intoMov.sound.passthrough = true;
    const QString mov = dir.file(QStringLiteral("pcm-into.mov"));
    ASSERT_FALSE(convert(input, mov, intoMov));
    const audiotest::DecodedSound copied = audiotest::decodeSound(mov);
    const audiotest::DecodedSound original = audiotest::decodeSound(input);
    // The copied samples must equal the source's exactly, with no re-encoding and no change of
    // rate.
    EXPECT_EQ(copied.samples, original.samples);
}

} // namespace
