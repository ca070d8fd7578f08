/*
 * Checks that the main window's settings cards follow the shared ContentView model. Picking an
 * output format swaps the video and audio cards, codec and handling choices show or hide rows,
 * sliders stop at their ends, and the preset picker follows the preset store. Each test builds a
 * WindowFixture, which shows a MainWindowView over the fixture's model. It then drives controls by
 * emitting activated, clicking segments or sending keys, and checks both the model and the
 * widgets. A value a control cannot show stays in the model until the user moves that control.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/controls/SegmentedControl.h"
#include "Quorvane/mainwindow/AudioSettingsCardWidget.h"
#include "Quorvane/mainwindow/CardSurface.h"
#include "Quorvane/mainwindow/LevelProcessingPanel.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/MenuPicker.h"
#include "Quorvane/mainwindow/PresetMenuModel.h"
#include "Quorvane/mainwindow/PresetPicker.h"
#include "Quorvane/mainwindow/QualityModeControls.h"
#include "Quorvane/mainwindow/VideoSettingsCardWidget.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using LevelMode = ContentView::LevelMode;

namespace
{

// A window over its own model, shown off screen.
struct WindowFixture : ModelFixture {
    // Base classes are built before members, so the ModelFixture's model already exists when the
    // view binds to it.
    MainWindowView view { *model };

    WindowFixture()
    {
        view.resize(1100, 900);
        // The view is shown so the window's show handling runs; the preset picker test relies on
        // it having chosen the first preset.
        view.show();
    }

    VideoSettingsCardWidget* videoCard() const
    {
        // Controls are found by object name, so a renamed widget makes these return null, and most
        // tests dereference the result without checking it.
        return view.findChild<VideoSettingsCardWidget*>(QStringLiteral("videoSettings"));
    }
    AudioSettingsCardWidget* audioCard() const
    {
        return view.findChild<AudioSettingsCardWidget*>(QStringLiteral("audioSettings"));
    }
    MenuPicker* formatPicker() const
    {
        return view.findChild<MenuPicker*>(QStringLiteral("outputFormatPicker"));
    }
    PresetPicker* presetPicker() const
    {
        return view.findChild<PresetPicker*>(QStringLiteral("presetPicker"));
    }
};

// The user picks the row with this text.
void pick(MenuPicker* menu, const QString& text)
{
    // findText gives -1 for a missing row; the ASSERT then leaves only this helper, and the
    // failure is reported with the text.
    const int index = menu->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // Emitting activated, the signal for a user's choice, takes the same path as a real pick
    // without opening the pop-up.
    emit menu->activated(index);
}

bool shown(const QWidget* widget)
{
    // isVisibleTo against the widget's own window asks whether the widget or an ancestor was
    // hidden, whatever the window's state on screen.
    return widget->isVisibleTo(widget->window());
}

// Parts of a menu's own pop-up (its scroll bars) are not controls of the card.
bool insideMenu(const QWidget* widget)
{
    // Any QComboBox among the ancestors means the widget is part of that combo's own internals,
    // not a separate control.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<const QComboBox*>(parent))
            return true;
    }
    return false;
}

} // namespace

TEST(SettingsCards, FormatPickerSwapsTheVideoAndAudioCardsInPlace)
{
    WindowFixture window;
    ContentView& model = *window.model;
    MenuPicker* formats = window.formatPicker();
    ASSERT_TRUE(formats);
    // The row order is fixed: two video formats first, then four audio formats.
    EXPECT_EQ(formats->rowTexts(),
        (QStringList { "Video (MP4)", "Video (MOV)", "Audio (AIFF)", "Audio (WAV)", "Audio (M4A)",
            "Audio (CAF)" }));
    EXPECT_EQ(formats->accessibleName(), QStringLiteral("Output Format"));

    pick(formats, QStringLiteral("Video (MP4)"));
    EXPECT_EQ(model.selectedOutputFormat(), OutputFormat::video(VideoFormat::mp4));
    // Choosing MP4 also puts AAC in the model as the audio codec.
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::aac);
    EXPECT_TRUE(shown(window.view.videoSettingsPlace()));
    EXPECT_FALSE(shown(window.view.audioSettingsPlace()));
    VideoSettingsCardWidget* video = window.videoCard();
    // A check mark marks a recommended rate; 256 kbps is the rate in effect here.
    EXPECT_EQ(video->bitrateMenu()->currentText(), QStringLiteral("256 kbps ✓"));
    EXPECT_EQ(video->bitrateRecommendation()->text(),
        QStringLiteral("Recommended: 128+ kbps (high quality)"));
    // The video card offers four audio codec rows for MP4.
    EXPECT_EQ(video->audioCodecMenu()->rowTexts().size(), 4);

    pick(formats, QStringLiteral("Audio (WAV)"));
    // WAV forces PCM, so the audio card's codec menu holds that single row.
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::pcm);
    EXPECT_FALSE(shown(window.view.videoSettingsPlace()));
    EXPECT_TRUE(shown(window.view.audioSettingsPlace()));
    AudioSettingsCardWidget* audio = window.audioCard();
    EXPECT_EQ(audio->codecMenu()->rowTexts(), QStringList { "PCM (Uncompressed)" });
    EXPECT_EQ(audio->codecMenu()->currentText(), QStringLiteral("PCM (Uncompressed)"));
    EXPECT_EQ(audio->sampleRateMenu()->currentText(), QStringLiteral("48 kHz"));
    EXPECT_EQ(audio->bitDepthMenu()->currentText(), QStringLiteral("24-bit"));
    // PCM has no bit rate, so the bitrate menu is hidden.
    EXPECT_FALSE(shown(audio->bitrateMenu()));
}

TEST(SettingsCards, VideoCardRowsFollowHandlingAndCodec)
{
    WindowFixture window;
    ContentView& model = *window.model;
    // Setting the model directly, without the picker, is enough for the card to follow.
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mov));
    VideoSettingsCardWidget* card = window.videoCard();
    // PCM in MOV: bit depth, no bit rate.
    EXPECT_EQ(
        card->audioCodecMenu()->rowTexts().last(), QStringLiteral("PCM (MOV only) - Uncompressed"));
    EXPECT_TRUE(shown(card->bitDepthRow()));
    EXPECT_EQ(card->bitDepthMenu()->currentText(), QStringLiteral("24-bit"));
    EXPECT_FALSE(shown(card->bitrateRow()));

    // With ALAC, both the bit depth row and the bit rate row are hidden, but the level panel
    // stays.
    pick(card->audioCodecMenu(), QStringLiteral("ALAC (MP4/MOV) - Lossless"));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::alac);
    EXPECT_FALSE(shown(card->bitDepthRow()));
    EXPECT_FALSE(shown(card->bitrateRow()));
    EXPECT_TRUE(shown(card->levelPanel()));

    // Segment 0 is passthrough, which hides the whole re-encode group.
    card->audioHandlingControl()->segment(0)->click();
    EXPECT_EQ(model.audioHandlingMode(), AudioHandlingMode::passthrough);
    EXPECT_FALSE(shown(card->reencodeGroup()));

    pick(card->interlacingMenu(), QStringLiteral("Make Progressive"));
    // The interlacing note appears only for Make Progressive and goes away for Keep Original.
    EXPECT_TRUE(shown(card->interlacingNote()));
    pick(card->interlacingMenu(), QStringLiteral("Keep Original"));
    EXPECT_FALSE(shown(card->interlacingNote()));

    pick(card->resolutionMenu(), QStringLiteral("Original"));
    // "Original" is stored as no resolution at all; the frame rate menu still offers nine rows.
    EXPECT_EQ(model.selectedResolution(), std::nullopt);
    EXPECT_EQ(card->frameRateMenu()->rowTexts().size(), 9);
    pick(card->frameRateMenu(), QStringLiteral("29.97 fps"));
    EXPECT_EQ(model.selectedFrameRate(), VideoFrameRate::fps2997);
}

TEST(SettingsCards, HeAacV2OffersSevenMarkedRatesAndKeepsAnUnofferedRate)
{
    WindowFixture window;
    ContentView& model = *window.model;
    const QStringList expected { "16 kbps ✓", "24 kbps ✓", "32 kbps ✓", "48 kbps", "64 kbps",
        "128 kbps", "192 kbps" };

    // HE-AAC v2 offers seven rates with the lowest three marked, so the 256 kbps left over from
    // MP4 and AAC is not among them.
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    VideoSettingsCardWidget* video = window.videoCard();
    pick(video->audioCodecMenu(), QStringLiteral("HE-AAC v2 (MP4/MOV) - Ultra Efficient"));
    EXPECT_EQ(video->bitrateMenu()->rowTexts(), expected);
    // 256 kbps is not offered: no row shows chosen, and the value stays.
    EXPECT_EQ(video->bitrateMenu()->currentIndex(), -1);
    EXPECT_EQ(model.selectedAudioBitrate(), AudioBitrate::kbps256);
    EXPECT_EQ(video->bitrateRecommendation()->text(),
        QStringLiteral("Recommended: 16-32 kbps (stereo only)"));

    // Switching to M4A keeps the codec, and the audio card builds the same seven rows with no row
    // matching 256 kbps.
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    AudioSettingsCardWidget* audio = window.audioCard();
    EXPECT_EQ(audio->codecMenu()->currentText(), QStringLiteral("HE-AAC v2 (High Efficiency v2)"));
    EXPECT_EQ(audio->bitrateMenu()->rowTexts(), expected);
    EXPECT_EQ(audio->bitrateMenu()->currentIndex(), -1);
    pick(audio->bitrateMenu(), QStringLiteral("24 kbps ✓"));
    EXPECT_EQ(model.selectedAudioBitrate(), AudioBitrate::kbps24);
    EXPECT_EQ(audio->bitrateMenu()->currentText(), QStringLiteral("24 kbps ✓"));
    // Changing codec back to AAC keeps the 24 kbps just picked, even though AAC's recommended
    // rates are higher.
    pick(audio->codecMenu(), QStringLiteral("AAC (Compressed)"));
    EXPECT_EQ(model.selectedAudioBitrate(), AudioBitrate::kbps24);
    // The audio card words its caption differently from the video card's recommendation text for
    // the same codec.
    EXPECT_EQ(
        audio->bitrateCaption()->text(), QStringLiteral("Recommended: 128+ kbps for high quality"));
}

TEST(SettingsCards, CrfSliderEndsAndDescriptions)
{
    WindowFixture window;
    ContentView& model = *window.model;
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    model.setQualityMode(QualityMode::constant(23));
    QualityModeControls* quality = window.videoCard()->qualityControls();
    QSlider* slider = quality->crfRow()->slider();
    // The CRF slider spans 5 to 35; End and Home jump to those ends and write the value to the
    // model.
    EXPECT_EQ(slider->minimum(), 5);
    EXPECT_EQ(slider->maximum(), 35);
    // The caption picks a description by CRF value: 23 reads as transparent, 35 as lower quality,
    // 5 as almost no compression.
    EXPECT_EQ(quality->crfCaption()->text(),
        QStringLiteral(
            "CRF 23: Visually transparent; indistinguishable from source to most viewers"));

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(model.qualityMode(), QualityMode::constant(35));
    EXPECT_EQ(quality->crfRow()->valueLabel()->text(), QStringLiteral("35"));
    EXPECT_EQ(quality->crfCaption()->text(),
        QStringLiteral("CRF 35: Lower quality; streaming-friendly; smaller files"));
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(model.qualityMode(), QualityMode::constant(5));
    EXPECT_EQ(quality->crfCaption()->text(),
        QStringLiteral("CRF 5: Almost no compression; human eye can't distinguish below ~10"));

    // A value the slider cannot show stays until the user moves the slider.
    model.setQualityMode(QualityMode::constant(40));
    // 40 is beyond the slider, which shows its maximum, 35, without writing it back to the model.
    EXPECT_EQ(slider->value(), 35);
    EXPECT_EQ(model.qualityMode(), QualityMode::constant(40));
    // A value outside the described ranges falls back to the general hint about lower and higher
    // values.
    EXPECT_EQ(quality->crfCaption()->text(),
        QStringLiteral("CRF 40: Lower = higher quality, larger files"));
    // Left from the shown 35 gives 34, and that user move replaces the 40 in the model.
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(model.qualityMode(), QualityMode::constant(34));
}

TEST(SettingsCards, LevelPanelShowsTheControlsOfEachMode)
{
    WindowFixture window;
    ContentView& model = *window.model;
    // Away from the first preset's loudness target, which the window applied.
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    model.setLevelMode(LevelMode::none);
    LevelProcessingPanel* panel = window.audioCard()->levelPanel();
    EXPECT_FALSE(shown(panel->peakGroup()));
    EXPECT_FALSE(shown(panel->loudnessGroup()));

    // The mode segments run none, dBFS, then LUFS, and each mode shows only its own group.
    panel->modeControl()->segment(1)->click();
    EXPECT_EQ(model.levelMode(), LevelMode::dbfs);
    EXPECT_TRUE(shown(panel->peakGroup()));
    EXPECT_FALSE(shown(panel->loudnessGroup()));
    EXPECT_EQ(panel->peakText()->text(), QStringLiteral("Target Peak Level: -0.2 dBFS"));
    // The peak slider counts tenths of a dB, so -0.2 dBFS sits at -2.
    EXPECT_EQ(panel->peakSlider()->value(), -2);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::dbFS(-0.2f));
    panel->peakSlider()->setFocus();
    // Home moves to the slider's minimum, which maps to -20.0 dBFS in the model and the text.
    QTest::keyClick(panel->peakSlider(), Qt::Key_Home);
    EXPECT_EQ(model.dbfsTarget(), -20.0f);
    EXPECT_EQ(panel->peakText()->text(), QStringLiteral("Target Peak Level: -20.0 dBFS"));

    panel->modeControl()->segment(2)->click();
    EXPECT_TRUE(shown(panel->loudnessGroup()));
    EXPECT_FALSE(shown(panel->peakGroup()));
    EXPECT_EQ(panel->loudnessText()->text(), QStringLiteral("Target Loudness: -23 LUFS"));
    // The default -23 LUFS target matches the EBU R128 row, so that row is shown as current.
    EXPECT_EQ(panel->loudnessMenu()->currentText(), QStringLiteral("EBU R128 (-23 LUFS)"));
    pick(panel->loudnessMenu(), QStringLiteral("Spotify (-14 LUFS)"));
    EXPECT_EQ(model.lufsTarget(), -14.0f);
    // The loudness slider counts whole LUFS, so the -14 preset moves it to -14.
    EXPECT_EQ(panel->loudnessSlider()->value(), -14);
    QTest::keyClick(panel->loudnessSlider(), Qt::Key_Home);
    EXPECT_EQ(model.lufsTarget(), -40.0f);
    // -40 LUFS matches no preset row, so the menu falls back to Custom.
    EXPECT_EQ(panel->loudnessMenu()->currentText(), QStringLiteral("Custom"));

    // Out of the slider's range: shown at the end, not written back.
    model.setLufsTarget(-45);
    EXPECT_EQ(panel->loudnessSlider()->value(), -40);
    EXPECT_EQ(model.lufsTarget(), -45.0f);

    panel->modeControl()->segment(0)->click();
    EXPECT_FALSE(shown(panel->peakGroup()));
    EXPECT_FALSE(shown(panel->loudnessGroup()));
    // Back to none, both groups hide and the model's level target becomes none.
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::none());
}

TEST(SettingsCards, PresetPickerFollowsTheStoreAndTheSelection)
{
    WindowFixture window;
    ContentView& model = *window.model;
    PresetPicker* picker = window.presetPicker();
    ASSERT_TRUE(picker);
    // Shown: the appearance handler chose the first preset.
    EXPECT_EQ(picker->currentIndex(), 1);
    // Row 1 is current among eleven rows, the row of the store's first preset.
    EXPECT_EQ(picker->rowTexts().size(), 11);

    // The preset is taken by its position in the store; the test relies on it being an ALAC audio
    // preset.
    const AnyPreset alac = window.presetStore.allPresets()[6];
    pick(picker, PresetMenuModel::presetRowLabel(alac));
    EXPECT_EQ(model.selectedAnyPreset(), alac);
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::alac);

    AudioPreset edited = *alac.audioPreset();
    edited.audioSampleRate = SampleRate::rate44100;
    window.presetStore.updatePreset(AnyPreset(edited));
    // Editing the stored preset changes its row label, so nothing matches the selection, while the
    // model keeps the old 96 kHz settings until the edited row is picked.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(model.selectedSampleRate(), SampleRate::rate96000);
    pick(picker, PresetMenuModel::presetRowLabel(AnyPreset(edited)));
    EXPECT_EQ(model.selectedSampleRate(), SampleRate::rate44100);
    EXPECT_EQ(picker->currentText(), PresetMenuModel::presetRowLabel(AnyPreset(edited)));
}

TEST(SettingsCards, EveryControlHasAnAccessibleName)
{
    WindowFixture window;
    ContentView& model = *window.model;
    // One video and one audio format are visited, so the rows of both cards are built and checked.
    for (const OutputFormat& format :
        { OutputFormat::video(VideoFormat::mov), OutputFormat::audio(AudioFormat::m4a) }) {
        model.setSelectedOutputFormat(format);
        for (CardSurface* place : { window.view.presetsPlace(), window.view.outputFormatPlace(),
                 window.view.videoSettingsPlace(), window.view.audioSettingsPlace() }) {
            // findChildren also returns hidden widgets, so controls of rows the format hides are
            // checked as well.
            const auto controls = place->findChildren<QWidget*>();
            for (QWidget* control : controls) {
                const bool isControl = qobject_cast<QComboBox*>(control)
                    || qobject_cast<QAbstractSlider*>(control)
                    || qobject_cast<QAbstractButton*>(control);
                // Scroll bars and buttons inside a combo box's own pop-up are skipped, as they are
                // not controls of the card.
                if (isControl && !insideMenu(control)) {
                    EXPECT_FALSE(control->accessibleName().isEmpty())
                        << control->metaObject()->className();
                }
            }
        }
    }
    // Beyond being non-empty, the main controls must carry these exact names.
    AudioSettingsCardWidget* audio = window.audioCard();
    EXPECT_EQ(audio->codecMenu()->accessibleName(), QStringLiteral("Audio Codec"));
    EXPECT_EQ(audio->sampleRateMenu()->accessibleName(), QStringLiteral("Sample Rate"));
    EXPECT_EQ(audio->bitDepthMenu()->accessibleName(), QStringLiteral("Bit Depth"));
    EXPECT_EQ(audio->bitrateMenu()->accessibleName(), QStringLiteral("Bitrate"));
    VideoSettingsCardWidget* video = window.videoCard();
    EXPECT_EQ(video->frameRateMenu()->accessibleName(), QStringLiteral("Frame Rate"));
    EXPECT_EQ(video->audioHandlingControl()->accessibleName(), QStringLiteral("Audio Handling"));
    EXPECT_EQ(window.presetPicker()->accessibleName(), QStringLiteral("Presets"));
    EXPECT_EQ(audio->levelPanel()->loudnessMenu()->accessibleName(), QStringLiteral("LUFS Preset"));
}
