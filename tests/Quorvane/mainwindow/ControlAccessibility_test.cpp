#include "MainWindowTestSupport.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/controls/SegmentedControl.h"
#include "Quorvane/mainwindow/AudioSettingsCardWidget.h"
#include "Quorvane/mainwindow/LevelProcessingPanel.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/MenuPicker.h"
#include "Quorvane/mainwindow/MetadataEditorPanel.h"
#include "Quorvane/mainwindow/OutputDirectoryGroup.h"
#include "Quorvane/mainwindow/PresetPicker.h"
#include "Quorvane/mainwindow/VideoSettingsCardWidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using LevelMode = ContentView::LevelMode;

namespace
{

struct WindowFixture : ModelFixture {
    MainWindowView view { *model };

    WindowFixture()
    {
        view.resize(1100, 900);
        view.show();
    }
    template <typename W> W* find(const char* name) const
    {
        return view.findChild<W*>(QString::fromLatin1(name));
    }
};

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The names of what labels `control` through the labelled-by relation.
QStringList labelsOf(QObject* control)
{
    QStringList names;
    QAccessibleInterface* interface = accessible(control);
    if (!interface)
        return names;
    for (const auto& [label, relation] : interface->relations(QAccessible::Label))
        names.append(label->text(QAccessible::Name));
    return names;
}

QAccessibleValueInterface* valueOf(QSlider* slider)
{
    QAccessibleInterface* interface = accessible(slider);
    return interface ? interface->valueInterface() : nullptr;
}

} // namespace

// A slider is read by its value, so what it is for reaches a screen reader
// through the labelled-by relation. A picker is read by its name alone when
// it has a label (Orca says the label in place of the name, and finds no
// value in a Qt 6.4 combo box), so its name carries its label and its
// choice, and no label relation stands in for it.
TEST(ControlAccessibility, EveryPickerAndSliderOfTheWindowIsLabelled)
{
    WindowFixture window;
    ContentView& model = *window.model;

    for (const OutputFormat format :
        { OutputFormat::video(VideoFormat::mp4), OutputFormat::audio(AudioFormat::m4a) }) {
        model.setSelectedOutputFormat(format);
        for (QWidget* control : window.view.findChildren<QWidget*>()) {
            if (auto* picker = qobject_cast<QComboBox*>(control)) {
                const QString name = accessible(picker)->text(QAccessible::Name);
                if (picker->currentIndex() >= 0) {
                    EXPECT_EQ(name,
                        picker->accessibleName() + ": " + spokenChoice(picker->currentText()));
                }
                EXPECT_TRUE(labelsOf(picker).isEmpty()) << name.toStdString();
                continue;
            }
            if (!qobject_cast<QSlider*>(control))
                continue;
            const QStringList labels = labelsOf(control);
            EXPECT_FALSE(labels.isEmpty()) << control->accessibleName().toStdString();
            for (const QString& label : labels)
                EXPECT_FALSE(label.isEmpty()) << control->accessibleName().toStdString();
        }
    }

    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    model.setSelectedAudioCodec(AudioCodec::aac);
    model.setDbfsTarget(-0.2f);
    model.setLufsTarget(-23);
    auto* audio = window.find<AudioSettingsCardWidget>("audioSettings");
    LevelProcessingPanel* panel = audio->levelPanel();
    const QList<std::pair<QObject*, QStringList>> expected {
        { panel->peakSlider(), { "Target Peak Level: -0.2 dBFS" } },
        { panel->loudnessSlider(), { "Target Loudness: -23 LUFS" } },
        { panel->modeControl(), { "Audio Level Processing" } },
    };
    for (const auto& [control, labels] : expected)
        EXPECT_EQ(labelsOf(control), labels) << control->objectName().toStdString();

    model.setSelectedAudioBitrate(AudioBitrate::kbps256);
    model.setLevelMode(LevelMode::lufs);
    const QList<std::pair<QObject*, QString>> names {
        { window.find<PresetPicker>("presetPicker"),
            "Presets: " + window.find<PresetPicker>("presetPicker")->currentText() },
        { window.find<MenuPicker>("outputFormatPicker"), "Output Format: Audio (M4A)" },
        { audio->codecMenu(), "Audio Codec: AAC (Compressed)" },
        { audio->sampleRateMenu(), "Sample Rate: 48 kHz" },
        // The mark of a recommended bit rate is said as a word.
        { audio->bitrateMenu(), "Bitrate: 256 kbps, recommended" },
        { panel->loudnessMenu(), "LUFS Preset: EBU R128 (-23 LUFS)" },
    };
    for (const auto& [picker, name] : names) {
        QAccessibleInterface* interface = accessible(picker);
        EXPECT_EQ(interface->role(), QAccessible::ComboBox);
        EXPECT_EQ(interface->text(QAccessible::Name), name);
    }
    EXPECT_EQ(audio->bitrateMenu()->currentText(), "256 kbps ✓");
    EXPECT_EQ(accessible(audio->bitrateMenu())->text(QAccessible::Value), "256 kbps, recommended");

    // A rate the codec does not offer shows no choice: the name is the
    // label alone.
    model.setSelectedAudioCodec(AudioCodec::heAacV2);
    EXPECT_EQ(accessible(audio->bitrateMenu())->text(QAccessible::Name), "Bitrate");
}

// Names as a listener hears them: one spelling for one setting on every
// card, no label's colon, a group named once (its label says what its name
// says), and no mark read out as a symbol.
TEST(ControlAccessibility, NamesSayEachSettingOnceWithoutColonsOrMarks)
{
    WindowFixture window;
    ContentView& model = *window.model;
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mov));
    model.setAudioHandlingMode(AudioHandlingMode::reencode);
    model.setSelectedAudioCodec(AudioCodec::aac);
    model.setSelectedAudioBitrate(AudioBitrate::kbps256);
    auto* video = window.find<VideoSettingsCardWidget>("videoSettings");
    auto* audio = window.find<AudioSettingsCardWidget>("audioSettings");
    ASSERT_TRUE(video && audio);
    const auto label = [](QObject* control) {
        const QString name = accessible(control)->text(QAccessible::Name);
        return name.left(name.indexOf(QStringLiteral(": ")));
    };
    const struct {
        const char* setting;
        QObject* onVideoCard;
        QObject* onAudioCard;
    } same[] = {
        { "Audio Codec", video->audioCodecMenu(), audio->codecMenu() },
        { "Sample Rate", video->sampleRateMenu(), audio->sampleRateMenu() },
        { "Bit Depth", video->bitDepthMenu(), audio->bitDepthMenu() },
        { "Bitrate", video->bitrateMenu(), audio->bitrateMenu() },
    };
    for (const auto& entry : same) {
        EXPECT_EQ(label(entry.onVideoCard), entry.setting);
        EXPECT_EQ(label(entry.onAudioCard), entry.setting);
    }

    // A group is named once: the label that names it says the same.
    SegmentedControl* handling = video->audioHandlingControl();
    ASSERT_NE(handling, nullptr);
    EXPECT_EQ(accessible(handling)->text(QAccessible::Name), "Audio Handling");
    EXPECT_EQ(labelsOf(handling), QStringList { "Audio Handling" });

    // No control's name ends in a colon or holds a tick (a text read as
    // shown may).
    for (QWidget* widget : window.view.findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(widget))
            continue;
        QAccessibleInterface* interface = accessible(widget);
        if (!interface)
            continue;
        const QString name = interface->text(QAccessible::Name);
        EXPECT_FALSE(name.trimmed().endsWith(QLatin1Char(':')))
            << widget->metaObject()->className() << " " << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral("✓")))
            << widget->metaObject()->className() << " " << name.toStdString();
    }
    EXPECT_EQ(accessible(video->bitrateMenu())->text(QAccessible::Name),
        "Bitrate: 256 kbps, recommended");
}

// A picker's choice moved by the keyboard (an arrow on the closed picker, or
// a row taken from its list) is a change of value, which is what Qt's bridge
// passes on to a screen reader (the offscreen platform sends no events, so
// what is checked is what the reader then reads). A reader
// stays silent when the new value equals the last one it announced, from
// any control, so no two changes carry the same value.
TEST(ControlAccessibility, AKeyboardChangeOfAPickerIsAnnounced)
{
    WindowFixture window;
    ContentView& model = *window.model;
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mov));
    model.setSelectedVideoCodec(VideoCodec::h264);
    model.setSelectedFrameRate(VideoFrameRate::fps25);
    auto* video = window.find<VideoSettingsCardWidget>("videoSettings");
    MenuPicker* codec = video->codecMenu();
    MenuPicker* rate = video->frameRateMenu();
    QApplication::setActiveWindow(&window.view);

    QSet<double> announced;
    for (MenuPicker* picker : { codec, rate, codec }) {
        picker->setFocus(Qt::TabFocusReason);
        const QString before = accessible(picker)->text(QAccessible::Name);
        QTest::keyClick(picker, Qt::Key_Down);
        const QString after = accessible(picker)->text(QAccessible::Name);
        EXPECT_NE(after, before);
        EXPECT_TRUE(after.endsWith(": " + picker->currentText())) << after.toStdString();
        QAccessibleValueInterface* value = accessible(picker)->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_FALSE(announced.contains(value->currentValue().toDouble()));
        announced.insert(value->currentValue().toDouble());
    }
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::prores422);
    EXPECT_NE(model.selectedFrameRate(), VideoFrameRate::fps25);

    // A row taken from the open list is announced as well.
    {
        const QVariant before = accessible(codec)->valueInterface()->currentValue();
        codec->showPopup();
        QTest::keyClick(codec->view(), Qt::Key_Down);
        QTest::keyClick(codec->view(), Qt::Key_Return);
        EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::prores4444);
        EXPECT_EQ(accessible(codec)->text(QAccessible::Name), "Codec: ProRes 4444");
        EXPECT_NE(accessible(codec)->valueInterface()->currentValue(), before);
    }

    // A choice shown for the model (a preset applied) renames the picker too.
    const QVariant before = accessible(rate)->valueInterface()->currentValue();
    model.setSelectedFrameRate(VideoFrameRate::fps25);
    EXPECT_EQ(accessible(rate)->text(QAccessible::Name), "Frame Rate: 25 fps");
    EXPECT_NE(accessible(rate)->valueInterface()->currentValue(), before);
}

TEST(ControlAccessibility, LevelSlidersReadTheValuesTheirTextsShow)
{
    WindowFixture window;
    ContentView& model = *window.model;
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    model.setLevelMode(LevelMode::dbfs);
    LevelProcessingPanel* panel
        = window.find<AudioSettingsCardWidget>("audioSettings")->levelPanel();

    QAccessibleValueInterface* peak = valueOf(panel->peakSlider());
    ASSERT_NE(peak, nullptr);
    model.setDbfsTarget(-0.2f);
    EXPECT_EQ(peak->currentValue().toDouble(), -0.2);
    EXPECT_EQ(accessible(panel->peakSlider())->text(QAccessible::Value), "-0.2");
    model.setDbfsTarget(-20.0f);
    EXPECT_EQ(peak->currentValue().toDouble(), -20.0);
    EXPECT_EQ(accessible(panel->peakSlider())->text(QAccessible::Value), "-20.0");
    EXPECT_EQ(peak->minimumValue().toDouble(), -20.0);
    EXPECT_EQ(peak->maximumValue().toDouble(), -0.2);
    EXPECT_EQ(peak->minimumStepSize().toDouble(), 0.1);
    EXPECT_EQ(accessible(panel->peakSlider())->text(QAccessible::Name), "Target Peak Level");
    EXPECT_TRUE(accessible(panel->peakSlider())->text(QAccessible::Description).contains("dBFS"));

    // A value set by an assistive tool goes to the nearest tenth, as a move
    // of the slider would.
    peak->setCurrentValue(-12.34);
    EXPECT_EQ(model.dbfsTarget(), -12.3f);
    EXPECT_EQ(panel->peakText()->text(), "Target Peak Level: -12.3 dBFS");
    EXPECT_EQ(peak->currentValue().toDouble(), -12.3);

    model.setLevelMode(LevelMode::lufs);
    QAccessibleValueInterface* loudness = valueOf(panel->loudnessSlider());
    ASSERT_NE(loudness, nullptr);
    model.setLufsTarget(-23);
    EXPECT_EQ(loudness->currentValue().toDouble(), -23.0);
    EXPECT_EQ(loudness->minimumStepSize().toDouble(), 1.0);
    loudness->setCurrentValue(-14.0);
    EXPECT_EQ(model.lufsTarget(), -14.0f);
    EXPECT_TRUE(
        accessible(panel->loudnessSlider())->text(QAccessible::Description).contains("LUFS"));
}

// Passthrough/Re-encode and None/dBFS/LUFS are groups of radio buttons
// named by their labels, chosen by arrow keys and by the accessibility
// action as by a click.
TEST(ControlAccessibility, SegmentedControlsAreNamedRadioGroups)
{
    WindowFixture window;
    ContentView& model = *window.model;
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    model.setAudioHandlingMode(AudioHandlingMode::reencode);
    model.setLevelMode(LevelMode::none);
    auto* video = window.find<VideoSettingsCardWidget>("videoSettings");
    SegmentedControl* handling = video->audioHandlingControl();
    SegmentedControl* levels = video->levelPanel()->modeControl();

    struct Group {
        SegmentedControl* control;
        QString name;
        QString label;
        QStringList segments;
    };
    for (const Group& group :
        { Group { handling, "Audio Handling", "Audio Handling", { "Passthrough", "Re-encode" } },
            Group { levels, "Level Processing", "Audio Level Processing",
                { "None", "dBFS Normalization", "Integrated LUFS" } } }) {
        QAccessibleInterface* interface = accessible(group.control);
        ASSERT_NE(interface, nullptr);
        EXPECT_EQ(interface->role(), QAccessible::Grouping);
        EXPECT_EQ(interface->text(QAccessible::Name), group.name);
        EXPECT_EQ(labelsOf(group.control), QStringList { group.label });
        for (int i = 0; i < group.segments.size(); ++i) {
            QAccessibleInterface* segment = accessible(group.control->segment(i));
            EXPECT_EQ(segment->role(), QAccessible::RadioButton);
            EXPECT_EQ(segment->text(QAccessible::Name), group.segments[i]);
            EXPECT_EQ(segment->state().checked, i == group.control->chosen());
            EXPECT_EQ(labelsOf(group.control->segment(i)), QStringList { group.name })
                << "each segment is labelled by its group";
        }
    }
    EXPECT_EQ(handling->chosen(), 1);

    // Tab enters each group at its chosen segment only.
    EXPECT_TRUE(handling->segment(1)->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(handling->segment(0)->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(levels->segment(0)->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(levels->segment(2)->focusPolicy() & Qt::TabFocus);

    // The arrow keys move and choose; at the end of the row they stay.
    QApplication::setActiveWindow(&window.view);
    levels->segment(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(levels->segment(0), Qt::Key_Right);
    EXPECT_EQ(model.levelMode(), LevelMode::dbfs);
    EXPECT_TRUE(levels->segment(1)->hasFocus());
    EXPECT_TRUE(accessible(levels->segment(1))->state().checked);
    EXPECT_TRUE(levels->segment(1)->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(levels->segment(0)->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(levels->segment(1), Qt::Key_Right);
    QTest::keyClick(levels->segment(2), Qt::Key_Right);
    EXPECT_EQ(model.levelMode(), LevelMode::lufs);
    EXPECT_TRUE(levels->segment(2)->hasFocus());
    QTest::keyClick(levels->segment(2), Qt::Key_Left);
    EXPECT_EQ(model.levelMode(), LevelMode::dbfs);

    // An assistive tool's action chooses, whichever action it uses.
    QAccessibleActionInterface* passthrough = accessible(handling->segment(0))->actionInterface();
    ASSERT_NE(passthrough, nullptr);
    ASSERT_FALSE(passthrough->actionNames().isEmpty());
    passthrough->doAction(passthrough->actionNames().first());
    // A press is an animated click: it chooses once the animation has run.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return model.audioHandlingMode() == AudioHandlingMode::passthrough; }, 5000));
    EXPECT_TRUE(accessible(handling->segment(0))->state().checked);

    model.setAudioHandlingMode(AudioHandlingMode::reencode);
    model.setLevelMode(LevelMode::none);
    QAccessibleActionInterface* lufs = accessible(levels->segment(2))->actionInterface();
    lufs->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(model.levelMode(), LevelMode::lufs);
    lufs->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(model.levelMode(), LevelMode::lufs) << "a chosen segment stays chosen";
    accessible(levels->segment(1))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.levelMode() == LevelMode::dbfs; }, 5000));
}

// Up and Down move along a row of segments as Left and Right do, in any
// group of radio buttons; at either end they stay.
TEST(ControlAccessibility, SegmentsAnswerUpAndDownAsLeftAndRight)
{
    SegmentedControl control(QStringLiteral("Theme"), { "System", "Light", "Dark" });
    control.setChosen(0);
    control.show();
    QApplication::setActiveWindow(&control);
    control.segment(0)->setFocus(Qt::TabFocusReason);
    struct Press {
        Qt::Key key;
        int chosen;
    };
    for (const Press& press : { Press { Qt::Key_Down, 1 }, Press { Qt::Key_Down, 2 },
             Press { Qt::Key_Down, 2 }, Press { Qt::Key_Up, 1 }, Press { Qt::Key_Right, 2 },
             Press { Qt::Key_Up, 1 }, Press { Qt::Key_Up, 0 }, Press { Qt::Key_Up, 0 } }) {
        QTest::keyClick(QApplication::focusWidget(), press.key);
        EXPECT_EQ(control.chosen(), press.chosen) << press.key;
        EXPECT_TRUE(control.segment(press.chosen)->hasFocus()) << press.key;
    }
}

TEST(ControlAccessibility, SegmentsShowNoChoiceAndReportOnlyPicks)
{
    SegmentedControl control(QStringLiteral("Theme"), { "System", "Light", "Dark" });
    int picks = 0;
    QObject::connect(&control, &SegmentedControl::picked, [&picks] { ++picks; });
    control.setChosen(1);
    control.setChosen(-1);
    EXPECT_EQ(control.chosen(), -1);
    EXPECT_TRUE(control.segment(0)->focusPolicy() & Qt::TabFocus);
    control.setChosen(2);
    EXPECT_EQ(picks, 0);
    control.segment(0)->click();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(control.chosen(), 0);
}

// The segments take their colours from the palette of the moment: a live
// change of appearance reaches them without a restart.
TEST(ControlAccessibility, SegmentsRepaintInTheNewPaletteAfterAChangeOfAppearance)
{
    SegmentedControl control(QStringLiteral("Audio Handling"), { "Passthrough", "Re-encode" });
    control.setChosen(1);
    control.resize(control.sizeHint());
    control.show();

    QPalette light = control.palette();
    light.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    light.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    QPalette dark = light;
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe8));

    for (const QPalette& palette : { light, dark, light }) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QImage image = control.grab().toImage();
        const QPoint plain = control.segment(0)->geometry().topLeft() + QPoint(3, 3);
        const QPoint chosen = control.segment(1)->geometry().topLeft() + QPoint(3, 3);
        EXPECT_EQ(image.pixelColor(plain).rgb(), palette.color(QPalette::Button).rgb());
        EXPECT_EQ(image.pixelColor(chosen).rgb(), QColor::fromRgbF(0.42f, 0.25f, 0.75f).rgb());
    }
    QApplication::setPalette(QPalette());
}

TEST(ControlAccessibility, MetadataHeaderReportsExpandedAndChangeNamesItsFolder)
{
    WindowFixture window;
    ContentView& model = *window.model;
    auto* panel = window.view.findChild<MetadataEditorPanel*>();
    ASSERT_NE(panel, nullptr);
    QAccessibleInterface* header = accessible(panel->headerButton());
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), "Metadata Editor");
    EXPECT_TRUE(header->state().expandable);
    EXPECT_EQ(header->state().expanded, model.isMetadataEditorExpanded());
    EXPECT_NE(header->state().collapsed, model.isMetadataEditorExpanded());
    const bool before = model.isMetadataEditorExpanded();
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(model.isMetadataEditorExpanded(), before);
    EXPECT_EQ(header->state().expanded, !before);
    EXPECT_EQ(header->state().collapsed, before);

    // Qt's bridge passes on no change of the expanded state: it goes to the
    // accessibility bus directly (not there offscreen), else as a change of
    // value, each toggle with a value of its own. Space toggles.
    QApplication::setActiveWindow(&window.view);
    panel->headerButton()->setFocus(Qt::TabFocusReason);
    QSet<double> values;
    for (int toggle = 0; toggle < 3; ++toggle) {
        const bool was = model.isMetadataEditorExpanded();
        QTest::keyClick(panel->headerButton(), Qt::Key_Space);
        EXPECT_NE(model.isMetadataEditorExpanded(), was);
        EXPECT_EQ(header->state().expanded, !was);
        ASSERT_NE(header->valueInterface(), nullptr);
        values.insert(header->valueInterface()->currentValue().toDouble());
    }
    EXPECT_EQ(values.size(), 3);

    auto* group = window.view.findChild<OutputDirectoryGroup*>();
    ASSERT_NE(group, nullptr);
    model.setOutputDirectory(QStringLiteral("/srv/renders"));
    QAccessibleInterface* change = accessible(group->changeButton());
    EXPECT_EQ(change->text(QAccessible::Name), "Change...");
    EXPECT_EQ(change->text(QAccessible::Description), "/srv/renders");
}
