/*
 * Checks the SettingsMapping functions that turn application settings into ConversionEngine ones.
 * It covers single enum conversions, whole video and audio settings records compared field by
 * field, the console lines mapVideoSettings prints, and file extensions. Table-driven loops pair
 * each application case with its expected engine case. Where the two sides differ in name or
 * scale, the tables record it. H.265 maps to hevc, 2160p to uhd4k, bit rates are multiplied by a
 * thousand, and sample rates become hertz as float.
 */
#include "Quorvane/core/SettingsMapping.h"

#include "platform/foundation/Console.h"
#include "support/Utf8String.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Quorvane::SettingsMapping;
namespace engine = ConversionEngine;
using platform::foundation::Console;

namespace
{
using testsupport::s;
} // namespace

TEST(SettingsMapping, EveryCaseToItsEngineCounterpart)
{
    EXPECT_EQ(toEngine(VideoFormat::mp4), engine::VideoFormat::mp4);
    EXPECT_EQ(toEngine(VideoFormat::mov), engine::VideoFormat::mov);

    // The application's h265 case maps to the engine's hevc; the other names match.
    const std::pair<VideoCodec, engine::VideoCodec> codecs[] = {
        { VideoCodec::h264, engine::VideoCodec::h264 },
        { VideoCodec::h265, engine::VideoCodec::hevc },
        { VideoCodec::prores422, engine::VideoCodec::prores422 },
        { VideoCodec::prores4444, engine::VideoCodec::prores4444 },
    };
    // On failure the message names the application codec by its raw text.
    for (const auto& [app, eng] : codecs)
        EXPECT_EQ(toEngine(app), eng) << rawValue(app).toStdString();

    // Same texts, different case names: 4K is uhd4k.
    const std::pair<VideoResolution, engine::VideoResolution> sizes[] = {
        { VideoResolution::p720, engine::VideoResolution::hd720 },
        { VideoResolution::p1080, engine::VideoResolution::hd1080 },
        { VideoResolution::p2160, engine::VideoResolution::uhd4k },
    };
    // Besides the case mapping, the raw texts on both sides must be identical, even though the
    // case names differ.
    for (const auto& [app, eng] : sizes) {
        EXPECT_EQ(toEngine(app), eng);
        EXPECT_EQ(rawValue(app), engine::rawValue(eng));
    }

    const std::pair<AudioFormat, engine::AudioFormat> containers[] = {
        { AudioFormat::aiff, engine::AudioFormat::aiff },
        { AudioFormat::wav, engine::AudioFormat::wav },
        { AudioFormat::m4a, engine::AudioFormat::m4a },
        { AudioFormat::caf, engine::AudioFormat::caf }, // "caf" here, "CAF" there
    };
    // Containers go through mapAudioFormat, whose name differs from the other toEngine overloads.
    for (const auto& [app, eng] : containers)
        EXPECT_EQ(mapAudioFormat(app), eng);

    const std::pair<AudioCodec, engine::AudioCodec> audioCodecs[] = {
        { AudioCodec::aac, engine::AudioCodec::aac },
        { AudioCodec::alac, engine::AudioCodec::alac },
        { AudioCodec::pcm, engine::AudioCodec::pcm },
        { AudioCodec::heAac, engine::AudioCodec::heAac },
        { AudioCodec::heAacV2, engine::AudioCodec::heAacV2 },
    };
    for (const auto& [app, eng] : audioCodecs)
        EXPECT_EQ(toEngine(app), eng);

    // The engine's sample rate raw value is a float in hertz. These figures are exact in float, so
    // plain equality is sound.
    const std::pair<SampleRate, float> rates[] = {
        { SampleRate::rate44100, 44100.0f },
        { SampleRate::rate48000, 48000.0f },
        { SampleRate::rate96000, 96000.0f },
    };
    for (const auto& [app, hertz] : rates)
        EXPECT_EQ(engine::rawValue(toEngine(app)), hertz);

    EXPECT_EQ(toEngine(BitDepth::depth16), engine::BitDepth::depth16);
    EXPECT_EQ(toEngine(BitDepth::depth24), engine::BitDepth::depth24);

    // Every application bit rate has its counterpart at a thousand times the figure.
    for (AudioBitrate rate : allCases<AudioBitrate>())
        EXPECT_EQ(engine::rawValue(toEngine(rate)), rawValue(rate) * 1000);
}

TEST(SettingsMapping, VideoSettingsFieldByField)
{
    // Each case pairs an input with every engine field expected from it, so one loop covers all
    // four quality kinds.
    struct Case {
        VideoSettings settings;
        VideoFormat container;
        engine::VideoFormat engineContainer;
        engine::VideoCodec engineCodec;
        std::optional<engine::VideoResolution> engineSize;
        engine::QualityMode::Kind kind;
        std::array<int, 5> numbers; // crf, bitrate, target, min, max
    };
    // Each codec and each quality kind appears once, and the second case has no resolution. In the
    // last case twoPassVBR(5000, 2500, 10000) is expected to come out as target 5000, min 2500 and
    // max 10000.
    const Case cases[] = {
        { { VideoCodec::h265, VideoResolution::p2160, VideoFrameRate::fps2997,
              QualityMode::constant(18) },
            VideoFormat::mp4, engine::VideoFormat::mp4, engine::VideoCodec::hevc,
            engine::VideoResolution::uhd4k, engine::QualityMode::Kind::constant,
            { 18, 0, 0, 0, 0 } },
        { { VideoCodec::prores422, std::nullopt, VideoFrameRate::source,
              QualityMode::averageBitrate(5000000) },
            VideoFormat::mov, engine::VideoFormat::mov, engine::VideoCodec::prores422, std::nullopt,
            engine::QualityMode::Kind::averageBitrate, { 0, 5000000, 0, 0, 0 } },
        { { VideoCodec::h264, VideoResolution::p720, VideoFrameRate::fps60,
              QualityMode::variableBitrate(1000000, 10000000) },
            VideoFormat::mov, engine::VideoFormat::mov, engine::VideoCodec::h264,
            engine::VideoResolution::hd720, engine::QualityMode::Kind::variableBitrate,
            { 0, 0, 0, 1000000, 10000000 } },
        { { VideoCodec::prores4444, VideoResolution::p1080, VideoFrameRate::fps23976,
              QualityMode::twoPassVBR(5000, 2500, 10000) },
            VideoFormat::mp4, engine::VideoFormat::mp4, engine::VideoCodec::prores4444,
            engine::VideoResolution::hd1080, engine::QualityMode::Kind::twoPassVBR,
            { 0, 0, 5000, 2500, 10000 } },
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure in this pass with the codec's raw text, so the failing
        // case can be told apart.
        SCOPED_TRACE(rawValue(c.settings.codec).toStdString());
        // The container is passed apart from the settings, and it alone decides the engine output
        // format.
        const engine::VideoConversionSettings mapped = mapVideoSettings(c.settings, c.container);
        EXPECT_EQ(mapped.outputFormat, c.engineContainer);
        EXPECT_EQ(mapped.codec, c.engineCodec);
        // A missing resolution stays missing rather than taking a default.
        EXPECT_EQ(mapped.resolution, c.engineSize);
        // The resolution mode is expected to be fit in every case, including the one without a
        // resolution.
        EXPECT_EQ(mapped.resolutionMode, engine::ResolutionMode::fit);
        // The frame rate is compared with the application value directly, so it is carried over
        // unchanged, including the source setting.
        EXPECT_EQ(mapped.frameRate, c.settings.frameRate);
        // Export quality is expected to be highest whatever the settings or quality mode are.
        EXPECT_EQ(mapped.exportQuality, engine::VideoExportQuality::highest);
        EXPECT_EQ(mapped.qualityMode.kind(), c.kind);
        // The quality accessors not used by the kind are expected to read 0. For example,
        // constant(18) gives crf 18 and zero for the other four.
        const std::array<int, 5> numbers { mapped.qualityMode.crf(), mapped.qualityMode.bitrate(),
            mapped.qualityMode.target(), mapped.qualityMode.min(), mapped.qualityMode.max() };
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(SettingsMapping, VideoMappingConsoleLines)
{
    // The capture collects the lines printed while it lives, so only this call's output is
    // compared.
    Console::Capture capture;
    // The braces give a default quality mode, which these console lines do not mention.
    mapVideoSettings(
        { VideoCodec::h265, VideoResolution::p2160, VideoFrameRate::source, {} }, VideoFormat::mov);
    // With a resolution set, an extra line shows the mapping from the application raw text to the
    // engine raw text, here 4K to 4K.
    EXPECT_EQ(capture.lines(),
        (QStringList { s("🔍 mapVideoSettings called:"), s("   settings.resolution: 4K"),
            s("   settings.codec: h265"), s("   Mapping resolution: 4K -> 4K"),
            s("   Mapped resolution: 4K") }));

    // Clearing keeps the first call's lines out of the second comparison.
    capture.clear();
    mapVideoSettings(
        { VideoCodec::prores4444, std::nullopt, VideoFrameRate::source, {} }, VideoFormat::mp4);
    // With no resolution, the values print as nil and the "Mapping resolution" line is left out.
    EXPECT_EQ(capture.lines(),
        (QStringList { s("🔍 mapVideoSettings called:"), s("   settings.resolution: nil"),
            s("   settings.codec: prores4444"), s("   Mapped resolution: nil") }));
}

TEST(SettingsMapping, AudioSettingsFieldByField)
{
    // Each case carries a level target, which the mapping must copy into levelProcessing
    // unchanged.
    struct Case {
        AudioSettings settings;
        AudioLevelTarget level;
        engine::AudioCodec codec;
        engine::SampleRate rate;
        std::optional<engine::BitDepth> depth;
        std::optional<engine::AudioBitrate> bitrate;
    };
    // The cases cover a depth with no bit rate (PCM), a bit rate with no depth (AAC), a lossless
    // codec with a bit rate, and a codec with both set.
    const Case cases[] = {
        { { AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth24, std::nullopt },
            AudioLevelTarget::dbFS(-0.2f), engine::AudioCodec::pcm, engine::SampleRate::rate48000,
            engine::BitDepth::depth24, std::nullopt },
        { { AudioCodec::aac, SampleRate::rate44100, std::nullopt, AudioBitrate::kbps128 },
            AudioLevelTarget::integratedLUFS(-23), engine::AudioCodec::aac,
            engine::SampleRate::rate44100, std::nullopt, engine::AudioBitrate::kbps128 },
        // A bit rate on a lossless codec travels on; a missing depth stays missing.
        { { AudioCodec::alac, SampleRate::rate96000, std::nullopt, AudioBitrate::kbps320 },
            AudioLevelTarget::none(), engine::AudioCodec::alac, engine::SampleRate::rate96000,
            std::nullopt, engine::AudioBitrate::kbps320 },
        { { AudioCodec::heAacV2, SampleRate::rate48000, BitDepth::depth16, AudioBitrate::kbps24 },
            AudioLevelTarget::none(), engine::AudioCodec::heAacV2, engine::SampleRate::rate48000,
            engine::BitDepth::depth16, engine::AudioBitrate::kbps24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.settings.codec).toStdString());
        // The level target is a separate argument, not part of AudioSettings.
        const engine::AudioSettings mapped = mapAudioSettings(c.settings, c.level);
        EXPECT_EQ(mapped.codec, c.codec);
        EXPECT_EQ(mapped.sampleRate, c.rate);
        // Optional fields are compared as optionals, so an empty input must map to an empty
        // output.
        EXPECT_EQ(mapped.bitDepth, c.depth);
        EXPECT_EQ(mapped.bitrate, c.bitrate);
        EXPECT_EQ(mapped.levelProcessing, c.level);
    }
}

TEST(SettingsMapping, FileExtensionsAreLowerCase)
{
    const std::pair<OutputFormat, const char*> cases[] = {
        { OutputFormat::video(VideoFormat::mp4), "mp4" },
        { OutputFormat::video(VideoFormat::mov), "mov" },
        { OutputFormat::audio(AudioFormat::aiff), "aiff" },
        { OutputFormat::audio(AudioFormat::wav), "wav" },
        { OutputFormat::audio(AudioFormat::m4a), "m4a" },
        { OutputFormat::audio(AudioFormat::caf), "caf" },
    };
    for (const auto& [format, extension] : cases)
        EXPECT_EQ(fileExtension(format), s(extension));
    // For CAF the engine's own extension is upper case, while the application's fileExtension
    // gives "caf" for the same container.
    EXPECT_EQ(engine::fileExtension(mapAudioFormat(AudioFormat::caf)), s("CAF"));
}
