/*
 * Drives a shown preset manager widget over a PresetStore holding its built-in presets, using
 * mouse clicks, key presses and picker choices, and checks the results in the store, the model and
 * the widgets. ViewFixture builds the view on the store, gives it a size and shows it, which
 * selects the first preset; widgets are looked up by object name, and a missing one is recorded as
 * a failure. Most tests choose a row, change controls, press a header or sidebar button, then read
 * store order, the list's current row or the editor's labels. Others cover which sections and rows
 * each format and codec shows, slider limits, the factory reset message box, accessible names, Tab
 * order and scrolling.
 */
#include "Quorvane/shell/PresetEditorForm.h"
#include "Quorvane/shell/PresetManagerModel.h"
#include "Quorvane/shell/PresetManagerView.h"
#include "Quorvane/shell/PresetSidebar.h"

#include "PresetPrinters.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Quorvane;
using LevelMode = PresetManagerModel::LevelMode;

namespace
{

// A shown preset manager over the built-in presets.
struct ViewFixture : ::testing::Test {
    ViewFixture()
    {
        // Showing the view is what makes it select the store's first preset, so every test starts
        // with that preset loaded.
        view.resize(900, 700);
        view.show();
    }

    // Looks among all descendants of the view; a missing widget is recorded as a failure and
    // nullptr is returned to the caller.
    template <typename W> W* find(const QString& objectName) const
    {
        W* widget = view.findChild<W*>(objectName);
        EXPECT_NE(widget, nullptr) << objectName.toStdString();
        return widget;
    }

    // const helpers can hand out the model and widgets because view is mutable.
    PresetManagerModel& model() const { return view.model(); }
    // The sidebar's list, whose rows follow store order.
    QListWidget* list() const { return view.sidebar()->list(); }
    // The buttons carry object names equal to their text, such as "Save", "Duplicate" and
    // "Delete".
    QPushButton* button(const QString& text) const { return find<QPushButton>(text); }
    QLabel* placeholder() const { return find<QLabel>(QStringLiteral("placeholder")); }

    void clickRow(int row) const
    {
        // Clicks the centre of the row's visible rectangle in the list's viewport, as a user
        // would, instead of setting the current row directly.
        const QRect rect = list()->visualItemRect(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Chooses an option as the picker's pop-up does.
    static void choose(QComboBox* picker, const QString& text)
    {
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices;
        // emitting it as well reproduces a pick from the pop-up.
        const int index = picker->findText(text);
        // A failed ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    // Item texts that are empty are skipped, so only the options a user can read are listed.
    static QStringList optionTexts(QComboBox* picker)
    {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i) {
            if (!picker->itemText(i).isEmpty())
                texts << picker->itemText(i);
        }
        return texts;
    }

    bool rowShown(const QString& objectName) const
    {
        QWidget* control = find<QWidget>(objectName);
        // isVisibleTo asks whether the control would show when the view is shown, whatever the
        // scroll position; a control that is not found counts as hidden.
        return control && control->isVisibleTo(&view);
    }

    PresetStore store;
    // Built after store, so the store exists when the view is constructed on it.
    mutable PresetManagerView view { store };
};

} // namespace

TEST_F(ViewFixture, ShowingSelectsTheFirstPresetAndClickingARowLoadsIt)
{
    // Ten rows, one per built-in preset.
    EXPECT_EQ(list()->count(), 10);
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(model().selectedPresetID(), store.allPresets().first().id());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("presetName"))->text(),
        QStringLiteral("H.264 Broadcast 25fps"));
    // With a preset loaded the placeholder is hidden and remove is enabled.
    EXPECT_FALSE(placeholder()->isVisibleTo(&view));
    EXPECT_TRUE(view.sidebar()->removeButton()->isEnabled());

    // Row 6 is "ALAC 24/96"; its M4A format is shown in the format picker.
    clickRow(6);
    EXPECT_EQ(model().selectedPresetID(), store.allPresets().at(6).id());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("presetName"))->text(), QStringLiteral("ALAC 24/96"));
    EXPECT_EQ(
        find<QComboBox>(QStringLiteral("format"))->currentText(), QStringLiteral("Audio (M4A)"));

    // The arrow keys move the selection too.
    list()->setFocus();
    // Down moves from row 6 to row 7 and loads "CAF 24/48 (PCM)" into the editor.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(model().editingPresetName(), QStringLiteral("CAF 24/48 (PCM)"));
}

TEST_F(ViewFixture, EditingThroughTheControlsAndSavingWritesTheStore)
{
    clickRow(4); // "YouTube 1080p", MP4, AAC 192 kbps
    const QUuid id = store.allPresets().at(4).id();
    auto* name = find<QLineEdit>(QStringLiteral("presetName"));
    // Selecting everything first makes the typed text replace the name instead of being inserted
    // into it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Web 720"));
    choose(find<QComboBox>(QStringLiteral("resolution")), QStringLiteral("720p"));
    choose(find<QComboBox>(QStringLiteral("frameRate")), QStringLiteral("29.97 fps"));
    auto* crf = find<QSlider>(QStringLiteral("crf"));
    crf->setFocus();
    // After two Right presses the value label reads 25 and the caption describes that CRF.
    QTest::keyClick(crf, Qt::Key_Right);
    QTest::keyClick(crf, Qt::Key_Right);
    EXPECT_EQ(find<QLabel>(QStringLiteral("crfValue"))->text(), QStringLiteral("25"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("crfCaption"))->text(),
        QStringLiteral("CRF 25: Good quality; balanced file size"));
    choose(find<QComboBox>(QStringLiteral("bitrate")), QStringLiteral("320 kbps"));
    choose(find<QComboBox>(QStringLiteral("levelMode")), QStringLiteral("dBFS Normalization"));
    auto* peak = find<QSlider>(QStringLiteral("dbfsTarget"));
    peak->setFocus();
    // One Left press brings the peak target to -0.3 dBFS, shown with one decimal.
    QTest::keyClick(peak, Qt::Key_Left);
    EXPECT_EQ(find<QLabel>(QStringLiteral("dbfsTargetValue"))->text(), QStringLiteral("-0.3 dBFS"));
    auto* writeDate = find<QCheckBox>(QStringLiteral("writeDateToFilename"));
    writeDate->setFocus();
    // Space toggles the box; the saved value is true, so the preset had it off.
    QTest::keyClick(writeDate, Qt::Key_Space);

    // Nothing reaches the store before "Save".
    EXPECT_EQ(store.allPresets().at(4).name(), QStringLiteral("YouTube 1080p"));
    QTest::mouseClick(button(QStringLiteral("Save")), Qt::LeftButton);

    // Saved in place: still at index 4 with its identifier unchanged.
    const AnyPreset saved = store.allPresets().at(4);
    ASSERT_TRUE(saved.isVideo());
    const VideoPreset& video = *saved.videoPreset();
    EXPECT_EQ(video.id, id);
    EXPECT_EQ(video.name, QStringLiteral("Web 720"));
    EXPECT_EQ(video.resolution, VideoResolution::p720);
    EXPECT_EQ(video.frameRate, VideoFrameRate::fps2997);
    EXPECT_EQ(video.crf, 25);
    EXPECT_EQ(video.audioBitrate, AudioBitrate::kbps320);
    EXPECT_EQ(video.audioLevelProcessing, AudioLevelTarget::dbFS(-0.3f));
    EXPECT_TRUE(video.writeDateToFilename);
    // The list follows the saved name and keeps the selection.
    EXPECT_EQ(list()->item(4)->text(), QStringLiteral("Web 720"));
    EXPECT_EQ(list()->currentRow(), 4);
}

TEST_F(ViewFixture, SectionsFollowTheFormatAndKeepHiddenValues)
{
    auto* format = find<QComboBox>(QStringLiteral("format"));
    // Two video formats come first, then four audio formats.
    EXPECT_EQ(optionTexts(format),
        QStringList({ "Video (MP4)", "Video (MOV)", "Audio (AIFF)", "Audio (WAV)", "Audio (M4A)",
            "Audio (CAF)" }));
    choose(format, QStringLiteral("Video (MOV)"));
    // A video format shows all five sections.
    EXPECT_EQ(view.editorForm()->visibleSectionTitles(),
        QStringList({ "General", "Video Settings", "Audio Settings", "Audio Level Processing",
            "Metadata Settings" }));

    choose(find<QComboBox>(QStringLiteral("videoCodec")), QStringLiteral("ProRes 4444"));
    choose(format, QStringLiteral("Audio (WAV)"));
    // An audio format hides the video section.
    EXPECT_EQ(view.editorForm()->visibleSectionTitles(),
        QStringList(
            { "General", "Audio Settings", "Audio Level Processing", "Metadata Settings" }));
    choose(format, QStringLiteral("Video (MP4)"));
    // Back on a video format the codec still reads ProRes 4444, so hiding a section keeps the
    // values chosen in it.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("videoCodec"))->currentText(),
        QStringLiteral("ProRes 4444"));
}

TEST_F(ViewFixture, AudioRowsAndBitrateOptionsFollowTheCodec)
{
    clickRow(9); // "AAC 256k/44.1"
    auto* codec = find<QComboBox>(QStringLiteral("audioCodec"));
    auto* bitrate = find<QComboBox>(QStringLiteral("bitrate"));
    // AAC shows the bitrate row and hides bit depth.
    EXPECT_TRUE(rowShown(QStringLiteral("bitrate")));
    EXPECT_FALSE(rowShown(QStringLiteral("bitDepth")));
    EXPECT_EQ(bitrate->currentText(), QStringLiteral("256 kbps"));

    choose(codec, QStringLiteral("HE-AAC v2 (MP4/MOV) - Ultra Efficient"));
    // HE-AAC v2 offers only 16, 24 and 32 kbps.
    EXPECT_EQ(optionTexts(bitrate), QStringList({ "16 kbps", "24 kbps", "32 kbps" }));
    EXPECT_EQ(bitrate->currentIndex(), -1) << "256 kbps is not offered; nothing is chosen";
    // The picker shows no choice, yet the model keeps 256 kbps; the bitrate is not moved to an
    // offered value.
    EXPECT_EQ(model().editingAudioBitrate(), AudioBitrate::kbps256);

    choose(codec, QStringLiteral("HE-AAC (MP4/MOV) - High Efficiency"));
    // HE-AAC offers 24 to 64 kbps.
    EXPECT_EQ(optionTexts(bitrate), QStringList({ "24 kbps", "32 kbps", "48 kbps", "64 kbps" }));

    choose(codec, QStringLiteral("ALAC (MP4/MOV) - Lossless"));
    // ALAC shows neither a bitrate nor a bit depth row.
    EXPECT_FALSE(rowShown(QStringLiteral("bitrate")));
    EXPECT_FALSE(rowShown(QStringLiteral("bitDepth")));

    choose(codec, QStringLiteral("PCM (MOV only) - Uncompressed"));
    // PCM shows bit depth in place of bitrate.
    EXPECT_TRUE(rowShown(QStringLiteral("bitDepth")));
    EXPECT_FALSE(rowShown(QStringLiteral("bitrate")));
    // After three codec changes the model still holds the preset's 256 kbps.
    EXPECT_EQ(model().editingAudioBitrate(), AudioBitrate::kbps256);
}

TEST_F(ViewFixture, LoudnessRowsKeepPresetAndTargetApart)
{
    auto* mode = find<QComboBox>(QStringLiteral("levelMode"));
    // None hides all three level rows; Integrated LUFS below shows the preset and target rows.
    choose(mode, QStringLiteral("None"));
    EXPECT_FALSE(rowShown(QStringLiteral("dbfsTarget")));
    EXPECT_FALSE(rowShown(QStringLiteral("lufsPreset")));
    EXPECT_FALSE(rowShown(QStringLiteral("lufsTarget")));

    choose(mode, QStringLiteral("Integrated LUFS"));
    EXPECT_TRUE(rowShown(QStringLiteral("lufsPreset")));
    EXPECT_TRUE(rowShown(QStringLiteral("lufsTarget")));
    auto* preset = find<QComboBox>(QStringLiteral("lufsPreset"));
    auto* slider = find<QSlider>(QStringLiteral("lufsTarget"));

    // A named preset leaves the slider's target where it is.
    model().setEditingLUFSTarget(-23.0f);
    choose(preset, QStringLiteral("EBU R128 (-23)"));
    // setValue emits valueChanged, so a programmatic slider change reaches the model and the label
    // without the activated trick used for pickers.
    slider->setValue(-16);
    EXPECT_EQ(find<QLabel>(QStringLiteral("lufsTargetValue"))->text(), QStringLiteral("-16 LUFS"));
    EXPECT_EQ(model().editingLUFSTarget(), -16.0f);
    EXPECT_EQ(model().editingLUFSPreset(), AudioLevelPreset::ebur128());
    // The picker still shows the named preset after the target moved away from its -23.
    EXPECT_EQ(preset->currentText(), QStringLiteral("EBU R128 (-23)"));

    // "Custom" stands for the current target only.
    slider->setValue(-18);
    choose(preset, QStringLiteral("Custom"));
    // Custom takes the target at the moment it is chosen, -18.
    EXPECT_EQ(model().editingLUFSPreset(), AudioLevelPreset::custom(-18.0f));
    slider->setValue(-20);
    // A later slider move does not update the custom value; the picker then shows no choice, index
    // -1.
    EXPECT_EQ(model().editingLUFSPreset(), AudioLevelPreset::custom(-18.0f));
    EXPECT_EQ(preset->currentIndex(), -1);

    // Slider ends.
    slider->setValue(-100);
    // -100 is clamped by the slider to its lowest target, -40 LUFS.
    EXPECT_EQ(model().editingLUFSTarget(), -40.0f);
    choose(mode, QStringLiteral("dBFS Normalization"));
    auto* peak = find<QSlider>(QStringLiteral("dbfsTarget"));
    // -1000 is clamped to the lowest peak target, shown as -20.0 dBFS.
    peak->setValue(-1000);
    EXPECT_EQ(
        find<QLabel>(QStringLiteral("dbfsTargetValue"))->text(), QStringLiteral("-20.0 dBFS"));
    peak->setValue(0);
    // 0 is clamped to the highest peak target, -0.2 dBFS.
    EXPECT_EQ(model().editingDBFSTarget(), -0.2f);
}

TEST_F(ViewFixture, SlidersLeaveOutOfRangeStoredValuesAlone)
{
    VideoPreset odd;
    odd.id = QUuid::createUuid();
    odd.name = QStringLiteral("Odd");
    odd.outputFormat = OutputFormat::video(VideoFormat::mp4);
    // CRF 51 and a -5.5 LUFS target both lie outside what the sliders can show.
    odd.crf = 51;
    odd.audioLevelProcessing = AudioLevelTarget::integratedLUFS(-5.5f);
    store.addPreset(odd);
    model().setSelectedPresetID(odd.id);

    // The value label shows the stored 51, while the slider itself sits at its top, 35.
    EXPECT_EQ(find<QLabel>(QStringLiteral("crfValue"))->text(), QStringLiteral("51"));
    EXPECT_EQ(find<QSlider>(QStringLiteral("crf"))->value(), 35);
    // The label shows -5.5 rounded to -6, but the model keeps -5.5.
    EXPECT_EQ(find<QLabel>(QStringLiteral("lufsTargetValue"))->text(), QStringLiteral("-6 LUFS"));
    EXPECT_EQ(model().editingCRF(), 51);
    EXPECT_EQ(model().editingLUFSTarget(), -5.5f);

    // Saving without edits writes back exactly the loaded preset, so the clamped slider positions
    // never reached the model.
    QTest::mouseClick(button(QStringLiteral("Save")), Qt::LeftButton);
    const auto saved = std::find_if(store.allPresets().begin(), store.allPresets().end(),
        [&](const AnyPreset& p) { return p.id() == odd.id; });
    ASSERT_NE(saved, store.allPresets().end());
    EXPECT_EQ(*saved, AnyPreset(odd));
}

TEST_F(ViewFixture, HeaderButtonsDuplicateAndDeleteTheStoredPreset)
{
    clickRow(1); // "ProRes 422 1080p"
    // An unsaved edit; Duplicate copies the stored preset, so the copy's name comes from "ProRes
    // 422 1080p".
    model().setEditingPresetName(QStringLiteral("unsaved"));
    QTest::mouseClick(button(QStringLiteral("Duplicate")), Qt::LeftButton);
    // Index 5, the place after the last video preset, which is row 4.
    EXPECT_EQ(store.allPresets().at(5).name(), QStringLiteral("ProRes 422 1080p Copy"));
    EXPECT_EQ(list()->currentRow(), 5);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("presetName"))->text(),
        QStringLiteral("ProRes 422 1080p Copy"));

    // Delete removes the copy, back to ten, and selects row 0 rather than a neighbour.
    QTest::mouseClick(button(QStringLiteral("Delete")), Qt::LeftButton);
    EXPECT_EQ(store.allPresets().size(), 10);
    EXPECT_EQ(list()->currentRow(), 0);

    // With row 0 selected the sidebar add button copies it, again to index 5.
    QTest::mouseClick(view.sidebar()->addButton(), Qt::LeftButton);
    EXPECT_EQ(store.allPresets().at(5).name(), QStringLiteral("H.264 Broadcast 25fps Copy"));
    // The sidebar remove button deletes the selected copy.
    QTest::mouseClick(view.sidebar()->removeButton(), Qt::LeftButton);
    EXPECT_EQ(store.allPresets().size(), 10);
}

TEST_F(ViewFixture, FactoryResetAsksInAWindowModalMessageBox)
{
    clickRow(2);
    // Adding a copy of row 2 gives the reset a user preset to discard: 11 presets.
    QTest::mouseClick(view.sidebar()->addButton(), Qt::LeftButton);
    const QList<AnyPreset> before = store.allPresets();
    ASSERT_EQ(before.size(), 11);

    // The box must be a child of the view to be found, and the click must return while it is still
    // open, so it is shown without blocking.
    const auto openBox = [this]() -> QMessageBox* {
        QTest::mouseClick(view.sidebar()->factoryResetButton(), Qt::LeftButton);
        for (QMessageBox* box : view.findChildren<QMessageBox*>()) {
            if (box->isVisible())
                return box;
        }
        ADD_FAILURE() << "no confirmation shown";
        return nullptr;
    };

    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // Window-modal: it blocks this window only.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Reset all presets?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Presets you made or changed will be lost."));
    // Cancel is both the default and the escape button, so Return or Escape declines.
    auto* cancel = qobject_cast<QPushButton*>(box->defaultButton());
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(box->escapeButton(), cancel);
    QTest::keyClick(box, Qt::Key_Escape);
    // Runs pending deferred deletions so that a closed box is gone before the next search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Escape declined: every preset and identifier is unchanged.
    EXPECT_EQ(store.allPresets(), before);

    box = openBox();
    ASSERT_NE(box, nullptr);
    QPushButton* reset = nullptr;
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == QStringLiteral("Reset"))
            reset = qobject_cast<QPushButton*>(candidate);
    }
    ASSERT_NE(reset, nullptr);
    // Reset has the destructive role.
    EXPECT_EQ(box->buttonRole(reset), QMessageBox::DestructiveRole);
    QTest::mouseClick(reset, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Ten built-in presets with new identifiers; the first is selected in both the list and the
    // model.
    EXPECT_EQ(store.allPresets().size(), 10);
    EXPECT_NE(store.allPresets().first().id(), before.first().id());
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(model().selectedPresetID(), store.allPresets().first().id());
}

TEST_F(ViewFixture, ChangesElsewhereKeepTheSelectionByIdentifier)
{
    clickRow(3); // "H.265 Master 4K"
    const QUuid selected = store.allPresets().at(3).id();

    // A preset added in front moves the row; the selection follows its preset.
    VideoPreset other;
    other.id = QUuid::createUuid();
    other.name = QStringLiteral("Other");
    // The store places "Other" ahead of the selected row, which therefore moves.
    store.addPreset(other);
    // The current item follows the preset's identifier, not its old row 3.
    EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("H.265 Master 4K"));
    EXPECT_EQ(model().selectedPresetID(), selected);

    // Removed elsewhere: the placeholder, with the selection and fields kept.
    model().setEditingCRF(30);
    store.deletePreset(selected);
    EXPECT_TRUE(placeholder()->isVisibleTo(&view));
    // No row is selected while the model keeps the removed identifier.
    EXPECT_EQ(list()->selectedItems().size(), 0);
    EXPECT_EQ(model().selectedPresetID(), selected);
    // The unsaved CRF of 30 and the loaded name survive the removal.
    EXPECT_EQ(model().editingCRF(), 30);
    EXPECT_EQ(model().editingPresetName(), QStringLiteral("H.265 Master 4K"));
}

TEST_F(ViewFixture, EmptyStoreShowsThePlaceholderAndAddCreatesAPreset)
{
    // Each click deletes the selected preset and selects the new first one, so the loop ends when
    // the store is empty.
    while (!store.allPresets().isEmpty())
        QTest::mouseClick(view.sidebar()->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(placeholder()->isVisibleTo(&view));
    EXPECT_EQ(placeholder()->text(), QStringLiteral("Select a preset to edit"));
    EXPECT_FALSE(view.sidebar()->removeButton()->isEnabled());
    // Factory reset stays enabled, so an empty store can be refilled.
    EXPECT_TRUE(view.sidebar()->factoryResetButton()->isEnabled());

    // Add with nothing selected creates "New Preset 1" and selects it.
    QTest::mouseClick(view.sidebar()->addButton(), Qt::LeftButton);
    ASSERT_EQ(list()->count(), 1);
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("New Preset 1"));
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_FALSE(placeholder()->isVisibleTo(&view));
    EXPECT_TRUE(view.sidebar()->removeButton()->isEnabled());
}

TEST_F(ViewFixture, EveryControlIsNamedAndReachableByKeyboard)
{
    const QList<QWidget*> widgets = view.findChildren<QWidget*>();
    int controls = 0;
    for (QWidget* widget : widgets) {
        // Counts buttons, pickers, sliders, line edits and lists; scroll bars are sliders too but
        // are skipped.
        const bool isControl = qobject_cast<QAbstractButton*>(widget)
            || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSlider*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QListWidget*>(widget);
        if (!isControl || qobject_cast<QScrollBar*>(widget))
            continue;
        ++controls;
        EXPECT_FALSE(widget->accessibleName().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        // The TabFocus bit in the focus policy means Tab can reach the control.
        EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0) << widget->objectName().toStdString();
    }
    // More than 20 controls, so the loop cannot pass by finding almost none.
    EXPECT_GT(controls, 20);

    for (QToolButton* icon : { view.sidebar()->addButton(), view.sidebar()->removeButton(),
             view.sidebar()->factoryResetButton() }) {
        // The icon-only sidebar buttons: each has an icon, and its accessible name equals its
        // tooltip.
        EXPECT_EQ(icon->accessibleName(), icon->toolTip());
        EXPECT_FALSE(icon->icon().isNull());
    }
    EXPECT_EQ(view.sidebar()->factoryResetButton()->accessibleName(),
        QStringLiteral("Factory reset - restore original presets"));
    // Names without the colon of the label beside them.
    EXPECT_EQ(
        find<QSlider>(QStringLiteral("crf"))->accessibleName(), QStringLiteral("Quality (CRF)"));
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("keepOriginalDate"))->accessibleName(),
        QStringLiteral("Keep Original Date"));
    // The audio section's "Codec:" is named for what it is beside the video one.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("audioCodec"))->accessibleName(),
        QStringLiteral("Audio Codec"));
}

// The form is taller than the window: whichever way focus enters it (Tab
// wrapping round from the list's buttons to Save, Shift+Tab from the list
// into the foot of the form, or a step inside it), the focused control is
// scrolled into view.
TEST_F(ViewFixture, FocusedControlsOfTheFormScrollIntoView)
{
    // At minimum size the form overflows its scroll area; the assertion below asks for more than
    // 100 pixels of scroll range.
    view.resize(view.minimumSize());
    view.activateWindow();
    // Key presses and focus moves need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* area = find<QScrollArea>(QStringLiteral("editorScrollArea"));
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100) << "the form must be taller than the window";
    // Shown when the control's whole rectangle, mapped into the viewport, lies inside it; null or
    // controls outside the form pass, since only the form scrolls.
    const auto shown = [area](QWidget* control) {
        if (!control || !area->widget()->isAncestorOf(control))
            return true;
        const QRect inViewport(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return area->viewport()->rect().contains(inViewport);
    };
    // Class and accessible name of a control, for failure messages.
    const auto name = [](QWidget* control) {
        return control ? (QString::fromLatin1(control->metaObject()->className())
                   + QStringLiteral(" ") + control->accessibleName())
                             .toStdString()
                       : std::string("(nothing)");
    };

    // Tab from the sidebar's last stop, with the form scrolled to its foot,
    // goes round to Save at its head.
    QPushButton* save = button(QStringLiteral("Save"));
    bar->setValue(bar->maximum());
    save->setFocus(Qt::OtherFocusReason);
    // Scrolled to the foot again after focusing Save, since focusing it may itself scroll the
    // form.
    bar->setValue(bar->maximum());
    // Shift+Tab from Save must leave the form, reaching the stop just before it.
    QTest::keyClick(save, Qt::Key_Tab, Qt::ShiftModifier);
    QWidget* beforeSave = QApplication::focusWidget();
    ASSERT_FALSE(area->widget()->isAncestorOf(beforeSave)) << name(beforeSave);
    // Back at the foot, so Tab reaching Save must scroll it into view again.
    bar->setValue(bar->maximum());
    QTest::keyClick(beforeSave, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), save) << name(QApplication::focusWidget());
    EXPECT_TRUE(shown(save)) << bar->value();

    // Forward steps start with the form at its foot and backward steps at its head, and after each
    // step the focused control must be fully visible.
    for (const bool forward : { true, false }) {
        bar->setValue(forward ? bar->maximum() : 0);
        for (int step = 0; step < 60; ++step) {
            QWidget* from = QApplication::focusWidget();
            ASSERT_NE(from, nullptr);
            QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            EXPECT_TRUE(shown(QApplication::focusWidget()))
                << (forward ? "Tab" : "Shift+Tab") << " from " << name(from) << " to "
                << name(QApplication::focusWidget()) << " at " << bar->value();
        }
    }
}

// A name set through the field's accessible interface (dictation, braille
// input) is the name that "Save" stores.
TEST_F(ViewFixture, NameSetByAnAssistiveToolIsSaved)
{
    auto* name = find<QLineEdit>(QStringLiteral("presetName"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(name);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    // Replaces the whole current text through the accessibility interface, without any key events;
    // the model must still see the change.
    accessible->editableTextInterface()->replaceText(
        0, int(name->text().size()), QStringLiteral("Dictated"));
    EXPECT_EQ(model().editingPresetName(), QStringLiteral("Dictated"));
    QTest::mouseClick(button(QStringLiteral("Save")), Qt::LeftButton);
    // The first preset is the one loaded at start, so Save writes the dictated name to it.
    EXPECT_EQ(store.allPresets().first().name(), QStringLiteral("Dictated"));
}
