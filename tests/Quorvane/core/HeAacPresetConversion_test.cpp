// The built-in HE-AAC v2 preset, end to end: the preset's settings mapped to
// the engine's, a real stereo file through the audio converter, and the
// output read back with FFmpeg.

#include "PresetConversionMedia.h"

#include "ConversionEngine/AudioConverterTestSupport.h"
#include "Quorvane/core/PresetStore.h"
#include "Quorvane/core/SettingsMapping.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using namespace Quorvane;

namespace
{

// Finds a built-in preset by its exact name, skipping presets that are not audio. It returns
// nullopt when none matches, which the test turns into a failed assertion.
std::optional<AudioPreset> builtInAudioPreset(const QString& name)
{
    for (const AnyPreset& preset : PresetStore::builtInPresets()) {
        if (preset.isAudio() && preset.name() == name)
            return *preset.audioPreset();
    }
    return std::nullopt;
}

TEST(HeAacPresetConversion, DabPlusPresetMakesAnHeAacV2FileFromAStereoSource)
{
    const std::optional<AudioPreset> preset
        = builtInAudioPreset(QStringLiteral("HE-AAC v2 24k/48 (DAB+)"));
    ASSERT_TRUE(preset);
    ASSERT_TRUE(preset->outputFormat.audioFormat());
    // The preset's codec, sample rate, bit depth and bitrate go through SettingsMapping. The test
    // thus covers the mapping as well as the converter.
    const AudioSettings appSettings { preset->audioCodec, preset->audioSampleRate,
        preset->audioBitDepth, preset->audioBitrate };
    const ConversionEngine::AudioSettings settings
        = SettingsMapping::mapAudioSettings(appSettings, preset->audioLevelProcessing);
    const ConversionEngine::AudioFormat format
        = SettingsMapping::mapAudioFormat(*preset->outputFormat.audioFormat());

    testsupport::TempDir dir;
    const double seconds = 2.0;
    // A two-second stereo source: at 48000 Hz that is the 96000 frames checked further down.
    const QString input = presettest::makeStereoSource(dir.file(QStringLiteral("in.wav")), seconds);
    const QString output
        = dir.file(QStringLiteral("out.") + SettingsMapping::fileExtension(preset->outputFormat));
    ConversionEngine::AudioConverter converter;
    const std::exception_ptr failure
        = audiotest::convert(converter, input, output, format, settings);
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    // A conversion that raised no exception must also report the success status, or the test
    // fails.
    EXPECT_EQ(converter.progressTracker().statusMessage(),
        QStringLiteral("✅ Audio conversion completed successfully"));

    const testsupport::ProbeResult probed = testsupport::probe(output);
    ASSERT_TRUE(probed.ok()) << probed.error.toStdString();
    // FFmpeg reports this joined name for its MP4/M4A family demuxer, so the output must be in
    // that container.
    EXPECT_EQ(probed.formatName, QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"));
    const testsupport::ProbedStream* audio = probed.first(QStringLiteral("audio"));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->profileName, QStringLiteral("HE-AACv2"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    // The allowed difference of 0.0015 s is 72 samples at 48 kHz.
    EXPECT_NEAR(audio->duration, seconds, 0.0015);

    // The whole source at the preset's rate, priming skipped; FFmpeg may give
    // the rest of the last 2048-sample packet.
    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(output);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.sampleRate, 48000);
    ASSERT_EQ(decoded.channels, 2);
    // 96000 is 2 s × 48000 Hz. Up to 2047 extra frames are accepted for the rest of the last
    // packet.
    EXPECT_GE(decoded.frames(), 96000);
    EXPECT_LT(decoded.frames(), 96000 + 2048);
    const double sourceRms = 0.5 / std::sqrt(3.0); // uniform noise of peak 0.5
    // Each channel's level must stay within ±2 dB of the source. For example, a decoded RMS of
    // 0.23 against 0.289 gives 20·log10(0.23/0.289) ≈ −2.0 dB, right at the limit.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(20 * std::log10(decoded.rms(channel) / sourceRms), 0.0, 2.0)
            << "channel " << channel;
}

} // namespace
