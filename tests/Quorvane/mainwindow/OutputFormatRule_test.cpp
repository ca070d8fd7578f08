/*
 * These tests cover the audio-codec rule that runs when the output format changes, the codecs the
 * video card offers, bitrate offers and recommendation texts per codec, and the quality-slider
 * setters. The rule is driven through ContentView, either directly with adjustAudioCodec or by
 * setting a new output format, and it leaves bitrate and sample rate untouched. The bitrate and
 * text checks call free functions with no model.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/AudioBitrateOffer.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;

// The codec each container leaves after the rule, for every codec chosen before.
TEST(OutputFormatRule, KeepsAllowedCodecsAndReplacesTheOthers)
{
    using enum AudioCodec;
    // MP4 and M4A replace PCM with AAC and keep the other codecs. MOV keeps all five. AIFF, WAV
    // and CAF force PCM, so heAacV2 going into WAV becomes pcm.
    const QList<AudioCodec> codecs { aac, alac, pcm, heAac, heAacV2 };
    struct Case {
        OutputFormat format;
        QList<AudioCodec> after; // per codec of `codecs`
    };
    const Case cases[] = {
        { OutputFormat::video(VideoFormat::mp4), { aac, alac, aac, heAac, heAacV2 } },
        { OutputFormat::video(VideoFormat::mov), { aac, alac, pcm, heAac, heAacV2 } },
        { OutputFormat::audio(AudioFormat::m4a), { aac, alac, aac, heAac, heAacV2 } },
        { OutputFormat::audio(AudioFormat::aiff), { pcm, pcm, pcm, pcm, pcm } },
        { OutputFormat::audio(AudioFormat::wav), { pcm, pcm, pcm, pcm, pcm } },
        { OutputFormat::audio(AudioFormat::caf), { pcm, pcm, pcm, pcm, pcm } },
    };
    for (const Case& c : cases) {
        for (int i = 0; i < codecs.size(); ++i) {
            SCOPED_TRACE(
                c.format.label().toStdString() + " from " + rawValue(codecs[i]).toStdString());
            // A fresh fixture per pair keeps one case's choices from leaking into the next.
            ModelFixture fixture;
            ContentView& model = *fixture.model;
            // Non-default bitrate and sample rate show that the rule changes only the codec.
            model.setSelectedAudioBitrate(AudioBitrate::kbps64);
            model.setSelectedSampleRate(SampleRate::rate96000);
            model.setSelectedAudioCodec(codecs[i]);
            model.adjustAudioCodec(c.format);
            EXPECT_EQ(model.selectedAudioCodec(), c.after[i]);
            EXPECT_EQ(model.selectedAudioBitrate(), AudioBitrate::kbps64);
            EXPECT_EQ(model.selectedSampleRate(), SampleRate::rate96000);
        }
    }
}

TEST(OutputFormatRule, ChangingTheFormatRunsTheRule)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::aac);

    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    model.setSelectedAudioCodec(AudioCodec::alac);
    // ALAC survives the switch to MOV and the switch back to M4A.
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mov));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::alac);
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::alac);

    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    model.setSelectedAudioCodec(AudioCodec::heAacV2);
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::pcm);
    // Leaving WAV for MP4 gives AAC, because PCM is not allowed there. The heAacV2 chosen before
    // WAV is not restored.
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::aac);

    // The same format again is no change: PCM set by hand in MP4 stays.
    model.setSelectedAudioCodec(AudioCodec::pcm);
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::pcm);
}

TEST(OutputFormatRule, VideoCardOffersTheContainersCodecs)
{
    using enum AudioCodec;
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // In a new model the video card offers no codecs.
    EXPECT_TRUE(model.availableAudioCodecs().isEmpty());
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mov));
    // MOV offers five codecs in this order, and MP4 offers the same list without PCM.
    EXPECT_EQ(model.availableAudioCodecs(), (QList<AudioCodec> { aac, heAac, heAacV2, alac, pcm }));
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    EXPECT_EQ(model.availableAudioCodecs(), (QList<AudioCodec> { aac, heAac, heAacV2, alac }));
}

// For each codec, the test checks the offered rates and the ✓ marks. AAC offers 32 to 320 kbps,
// marking 128 and above. HE-AAC offers 24 to 256 kbps, marking 24 to 64. HE-AACv2 offers 16 to 192
// kbps, marking 16 to 32. ALAC and PCM offer all nine rates unmarked.
TEST(AudioBitrateOffer, RatesAndMarksPerCodec)
{
    struct Case {
        AudioCodec codec;
        QStringList labels;
    };
    const QStringList all { "16 kbps", "24 kbps", "32 kbps", "48 kbps", "64 kbps", "128 kbps",
        "192 kbps", "256 kbps", "320 kbps" };
    const Case cases[] = {
        { AudioCodec::aac,
            { "32 kbps", "48 kbps", "64 kbps", "128 kbps ✓", "192 kbps ✓", "256 kbps ✓",
                "320 kbps ✓" } },
        { AudioCodec::heAac,
            { "24 kbps ✓", "32 kbps ✓", "48 kbps ✓", "64 kbps ✓", "128 kbps", "192 kbps",
                "256 kbps" } },
        { AudioCodec::heAacV2,
            { "16 kbps ✓", "24 kbps ✓", "32 kbps ✓", "48 kbps", "64 kbps", "128 kbps",
                "192 kbps" } },
        { AudioCodec::alac, all },
        { AudioCodec::pcm, all },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.codec).toStdString());
        QStringList labels;
        for (AudioBitrate rate : offeredAudioBitrates(c.codec))
            labels.append(bitrateOptionLabel(rate, c.codec));
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(AudioBitrateOffer, CardTextsPerCodec)
{
    EXPECT_EQ(videoCardBitrateRecommendation(AudioCodec::aac),
        QStringLiteral("Recommended: 128+ kbps (high quality)"));
    EXPECT_EQ(videoCardBitrateRecommendation(AudioCodec::heAac),
        QStringLiteral("Recommended: 24-64 kbps (mobile streaming)"));
    EXPECT_EQ(audioCardBitrateCaption(AudioCodec::aac),
        QStringLiteral("Recommended: 128+ kbps for high quality"));
    EXPECT_EQ(audioCardBitrateCaption(AudioCodec::heAac),
        QStringLiteral("Recommended: 24-64 kbps (32-48 kbps optimal)"));
    // Both text functions give the same HE-AACv2 text and are empty for the lossless codecs.
    for (auto text : { videoCardBitrateRecommendation, audioCardBitrateCaption }) {
        EXPECT_EQ(
            text(AudioCodec::heAacV2), QStringLiteral("Recommended: 16-32 kbps (stereo only)"));
        EXPECT_TRUE(text(AudioCodec::alac).isEmpty());
        EXPECT_TRUE(text(AudioCodec::pcm).isEmpty());
    }
    // M4A offers four codec options; CAF offers PCM alone.
    EXPECT_EQ(audioCodecOptions(AudioFormat::m4a).size(), 4);
    EXPECT_EQ(audioCodecOptions(AudioFormat::caf),
        (QList<AudioCodecOption> { { QStringLiteral("PCM (Uncompressed)"), AudioCodec::pcm } }));
}

TEST(QualitySliders, SettersKeepTheCaseAndTheRanges)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // A slider value of 17.9 becomes constant(17), so the fraction is dropped, not rounded.
    model.setCRFFromSlider(17.9);
    EXPECT_EQ(model.qualityMode(), QualityMode::constant(17));
    model.setAverageBitrateFromSlider(5'500'000);
    EXPECT_EQ(model.qualityMode(), QualityMode::averageBitrate(5'500'000));

    // A minimum equal to the maximum pushes the maximum 1,000,000 above it, to 11,000,000.
    model.setVBRMinFromSlider(10'000'000, 10'000'000);
    EXPECT_EQ(model.qualityMode(), QualityMode::variableBitrate(10'000'000, 11'000'000));
    // A maximum of 1,000,000 lowers the minimum to 1,000,000 below it, which is 0.
    model.setVBRMaxFromSlider(1'000'000, 1'000'000);
    EXPECT_EQ(model.qualityMode(), QualityMode::variableBitrate(0, 1'000'000));

    // A 1,000,000 target with an equal minimum gives a minimum of 500,000, half the target.
    model.setTwoPassTargetFromSlider(1'000'000, 1'000'000, 10'000'000);
    EXPECT_EQ(model.qualityMode(), QualityMode::twoPassVBR(1'000'000, 500'000, 10'000'000));
    // A 15,000,000 target above the 10,000,000 maximum raises the maximum to 30,000,000, twice the
    // target.
    model.setTwoPassTargetFromSlider(15'000'000, 500'000, 10'000'000);
    EXPECT_EQ(model.qualityMode(), QualityMode::twoPassVBR(15'000'000, 500'000, 30'000'000));
}
