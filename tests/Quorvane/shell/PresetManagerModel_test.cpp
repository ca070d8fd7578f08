/*
 * Tests the preset manager's model against a real PresetStore: what is selected, what the editing
 * fields hold, and what add, duplicate, delete, save and factory reset write to the store. Each
 * test builds a Fixture that first empties the store of its built-in presets and then adds the
 * given ones, so store positions are known. The model is built after the store and gets a
 * confirmation hook that records each question and replies with the fixture's answer flag, so
 * reset tests can confirm or cancel without a dialog. Tests drive the model through viewAppeared
 * and its setters, then read both the model's accessors and the store's list.
 */
#include "Quorvane/shell/PresetManagerModel.h"

#include "PresetPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Quorvane;
using LevelMode = PresetManagerModel::LevelMode;

namespace
{

// Gives a fresh identifier, the name and an MP4 format; every other field keeps VideoPreset's
// default, so only these three matter to the tests that use it.
VideoPreset makeVideo(const QString& name)
{
    VideoPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = name;
    preset.outputFormat = OutputFormat::video(VideoFormat::mp4);
    return preset;
}

// Same as makeVideo for audio, with WAV as the output format.
AudioPreset makeAudio(const QString& name)
{
    AudioPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = name;
    preset.outputFormat = OutputFormat::audio(AudioFormat::wav);
    return preset;
}

// A video preset with no field at the editor's starting value.
VideoPreset unusualVideo()
{
    // The absent resolution and the CRF of 41 are the values LoadingFillsTheFieldsByKind later
    // expects to see loaded unchanged, not replaced by the editor's 1080p and slider range.
    return VideoPreset { QUuid::createUuid(), QStringLiteral("Odd Video"),
        OutputFormat::video(VideoFormat::mov), VideoCodec::prores4444, std::nullopt,
        VideoFrameRate::fps5994, 41, AudioCodec::pcm, AudioBitrate::kbps48, SampleRate::rate96000,
        BitDepth::depth24, InterlacingHandlingMode::keepOriginal, AudioLevelTarget::dbFS(-3.7f),
        AudioLevelPreset::custom(-19.5f), false, true };
}

// HE-AAC v2 at 16 kbps in CAF with a -31 LUFS target, so a loaded audio preset can be told apart
// from the editor's reset values (AAC, 256 kbps, LUFS -23).
AudioPreset unusualAudio()
{
    return AudioPreset { QUuid::createUuid(), QStringLiteral("Odd Audio"),
        OutputFormat::audio(AudioFormat::caf), AudioCodec::heAacV2, AudioBitrate::kbps16,
        SampleRate::rate48000, std::nullopt, AudioLevelTarget::integratedLUFS(-31.0f),
        AudioLevelPreset::youtube(), false, true };
}

// A store holding exactly `presets`, in the store's own order.
struct Fixture {
    // Members are initialised before this body runs, so the model already exists and sees the
    // deletions and additions below as ordinary store changes.
    explicit Fixture(const QList<AnyPreset>& presets)
    {
        // Held as a copy so that deleting presets from the store does not alter the list being
        // walked.
        const QList<AnyPreset> builtIn = store.allPresets();
        for (const AnyPreset& preset : builtIn)
            store.deletePreset(preset.id());
        for (const AnyPreset& preset : presets)
            store.addPreset(preset);
    }

    // Answers every confirmation with `answer`, keeping the questions asked.
    ConfirmationHook recorder()
    {
        // The hook answers inside the call that asked, so requestFactoryReset has finished, reset
        // or not, when the test reads the store.
        return [this](const ConfirmationRequest& request, std::function<void(bool)> answered) {
            questions.push_back(request);
            answered(answer);
        };
    }

    // Names in store order, so a whole list can be compared in one expectation.
    QStringList names() const
    {
        QStringList result;
        for (const AnyPreset& preset : store.allPresets())
            result << preset.name();
        return result;
    }

    // Declared before answer, questions and model so that it exists when the model is built from
    // it; the hook made by recorder() likewise needs answer and questions to be in place first.
    PresetStore store;
    // Reply given to every confirmation; false unless a test sets it, so questions are declined by
    // default.
    bool answer = false;
    // Every request the model passed to the hook, in the order asked.
    std::vector<ConfirmationRequest> questions;
    PresetManagerModel model { store, recorder() };
};

} // namespace

TEST(PresetManagerModel, EmptyStoreShowsNothingAndAddCreatesNumberedVideoPreset)
{
    // With an empty store viewAppeared has nothing to select, so there is no selection and remove
    // is unavailable.
    Fixture f({});
    f.model.viewAppeared();
    EXPECT_FALSE(f.model.selectedPresetID());
    EXPECT_FALSE(f.model.canRemovePreset());

    // With nothing selected, add makes a new video preset from the editor's defaults instead of
    // copying one, and selects it.
    f.model.addNewPreset();
    ASSERT_EQ(f.store.allPresets().size(), 1);
    const AnyPreset added = f.store.allPresets().first();
    ASSERT_TRUE(added.isVideo());
    EXPECT_EQ(f.model.selectedPresetID(), added.id());
    EXPECT_TRUE(f.model.canRemovePreset());

    // The defaults a new preset gets: MP4 with H.264 at 1080p, source frame rate, CRF 23, AAC 256
    // kbps at 44.1 kHz, no bit depth, no level processing, the EBU R128 preset and
    // keep-original-date on.
    VideoPreset expected { added.id(), QStringLiteral("New Preset 1"),
        OutputFormat::video(VideoFormat::mp4), VideoCodec::h264, VideoResolution::p1080,
        VideoFrameRate::source, 23, AudioCodec::aac, AudioBitrate::kbps256, SampleRate::rate44100,
        std::nullopt, InterlacingHandlingMode::makeProgressive, AudioLevelTarget::none(),
        AudioLevelPreset::ebur128(), true, false };
    EXPECT_EQ(*added.videoPreset(), expected);
    EXPECT_EQ(f.model.editingPresetName(), QStringLiteral("New Preset 1"));
    // No bit depth is loaded because the new preset carries none.
    EXPECT_FALSE(f.model.editingAudioBitDepth());

    // Without a selection the number counts the presets, not free names.
    f.model.setSelectedPresetID(std::nullopt);
    f.store.addPreset(makeVideo(QStringLiteral("New Preset 3")));
    // The store holds "New Preset 1" and "New Preset 3", two presets, so the new number is 2 + 1 =
    // 3 and a second "New Preset 3" is created although "New Preset 2" is free.
    f.model.addNewPreset();
    EXPECT_EQ(f.names().count(QStringLiteral("New Preset 3")), 2);
}

TEST(PresetManagerModel, AppearingSelectsTheFirstPresetAndLoadsIt)
{
    const VideoPreset first = unusualVideo();
    Fixture f({ first, makeAudio(QStringLiteral("Second")) });
    // Nothing is selected before viewAppeared, even though the store holds presets.
    EXPECT_FALSE(f.model.canRemovePreset());
    // Selects the first preset in store order and loads its fields into the editor.
    f.model.viewAppeared();
    EXPECT_EQ(f.model.selectedPresetID(), first.id);
    EXPECT_EQ(f.model.editingPresetName(), first.name);

    // A selection that already exists is kept.
    const QUuid second = f.store.allPresets().at(1).id();
    f.model.setSelectedPresetID(second);
    // The second viewAppeared keeps the choice because its identifier is still in the store.
    f.model.viewAppeared();
    EXPECT_EQ(f.model.selectedPresetID(), second);
}

TEST(PresetManagerModel, DuplicateNamesFollowTheCopyRule)
{
    struct Case {
        QStringList existing;
        QString copied;
        QString expected;
    };
    // Read together the cases show the rule: a name without the exact-case word "Copy" gets "
    // Copy", then " Copy 2", " Copy 3" and so on until free ("A" gives "A Copy 4"); a name
    // containing "Copy", even inside "CopyCat" or followed by a number, gets " 2" instead;
    // lowercase "copy" does not count.
    const std::vector<Case> cases {
        { { "Broadcast" }, "Broadcast", "Broadcast Copy" },
        { { "Broadcast", "Broadcast Copy" }, "Broadcast", "Broadcast Copy 2" },
        { { "Broadcast", "Broadcast Copy" }, "Broadcast Copy", "Broadcast Copy 2" },
        { { "Broadcast Copy 2" }, "Broadcast Copy 2", "Broadcast Copy 2 2" },
        { { "CopyCat Mix" }, "CopyCat Mix", "CopyCat Mix 2" },
        { { "my copy" }, "my copy", "my copy Copy" },
        { { "A", "A Copy", "A Copy 2", "A Copy 3" }, "A", "A Copy 4" },
    };
    for (const Case& c : cases) {
        QList<AnyPreset> presets;
        for (const QString& name : c.existing)
            presets << AnyPreset(makeVideo(name));
        Fixture f(presets);
        const auto source = std::find_if(f.store.allPresets().begin(), f.store.allPresets().end(),
            [&](const AnyPreset& p) { return p.name() == c.copied; });
        ASSERT_NE(source, f.store.allPresets().end());
        // Only the returned preset is checked here: its name and that it received an identifier
        // different from its source.
        const AnyPreset copy = f.model.duplicatePreset(*source);
        EXPECT_EQ(copy.name(), c.expected) << c.copied.toStdString();
        EXPECT_NE(copy.id(), source->id());
    }
}

TEST(PresetManagerModel, CopiesKeepEveryFieldAndGoWhereTheStorePutsThem)
{
    const VideoPreset video = unusualVideo();
    const AudioPreset audio = unusualAudio();
    // Two video presets precede two audio presets, so "after the last video preset" means index 2,
    // pushing both audio presets down one place.
    Fixture f({ makeVideo(QStringLiteral("V1")), video, audio, makeAudio(QStringLiteral("A2")) });

    // "Duplicate" of the video preset: inserted after the last video preset.
    f.model.duplicateSelectedPreset(video);
    EXPECT_EQ(f.names(), QStringList({ "V1", "Odd Video", "Odd Video Copy", "Odd Audio", "A2" }));
    const AnyPreset videoCopy = f.store.allPresets().at(2);
    EXPECT_EQ(f.model.selectedPresetID(), videoCopy.id());
    // The copy must equal its source in every field except the identifier and the name.
    VideoPreset expectedVideo = video;
    expectedVideo.id = videoCopy.id();
    expectedVideo.name = QStringLiteral("Odd Video Copy");
    EXPECT_EQ(*videoCopy.videoPreset(), expectedVideo);
    EXPECT_EQ(f.model.editingPresetName(), QStringLiteral("Odd Video Copy"));

    // The add button with an audio preset selected copies it to the end,
    // from the stored preset, not from unsaved edits.
    f.model.setSelectedPresetID(audio.id);
    // This name is never saved; the copy below must still be named after the stored "Odd Audio".
    f.model.setEditingPresetName(QStringLiteral("unsaved edit"));
    f.model.addNewPreset();
    // Six presets: the four from the fixture, the video copy and the audio copy appended at the
    // end.
    ASSERT_EQ(f.store.allPresets().size(), 6);
    const AnyPreset audioCopy = f.store.allPresets().last();
    EXPECT_EQ(audioCopy.name(), QStringLiteral("Odd Audio Copy"));
    AudioPreset expectedAudio = audio;
    expectedAudio.id = audioCopy.id();
    expectedAudio.name = audioCopy.name();
    EXPECT_EQ(*audioCopy.audioPreset(), expectedAudio);
    // The new copy is selected and loaded, so its name replaces the unsaved edit in the editor.
    EXPECT_EQ(f.model.selectedPresetID(), audioCopy.id());
    EXPECT_EQ(f.model.editingPresetName(), QStringLiteral("Odd Audio Copy"));
}

TEST(PresetManagerModel, DeletingSelectsTheFirstPresetAndKeepsFieldsWhenNoneIsLeft)
{
    Fixture f({ makeVideo(QStringLiteral("V1")), makeVideo(QStringLiteral("V2")),
        makeAudio(QStringLiteral("A1")) });
    const QUuid v1 = f.store.allPresets().at(0).id();
    const QUuid a1 = f.store.allPresets().at(2).id();

    // Deleting A1 at index 2 selects V1 at index 0, not V2, the preset beside it.
    f.model.setSelectedPresetID(a1);
    f.model.deleteSelectedPreset();
    EXPECT_EQ(f.names(), QStringList({ "V1", "V2" }));
    EXPECT_EQ(f.model.selectedPresetID(), v1) << "the first preset, not a neighbour";
    EXPECT_EQ(f.model.editingPresetName(), QStringLiteral("V1"));

    // The first call deletes V1 and selects V2; the second deletes V2 and leaves the store empty.
    f.model.deleteSelectedPreset();
    f.model.deleteSelectedPreset();
    EXPECT_TRUE(f.store.allPresets().isEmpty());
    EXPECT_FALSE(f.model.selectedPresetID());
    EXPECT_FALSE(f.model.canRemovePreset());
    // With nothing left to load, the editor keeps the fields of the last loaded preset, so the
    // name still reads V2.
    EXPECT_EQ(f.model.editingPresetName(), QStringLiteral("V2"));

    // With nothing selected, remove and save do nothing.
    QSignalSpy changes(&f.store, &PresetStore::allPresetsChanged);
    f.model.deleteSelectedPreset();
    f.model.savePreset();
    EXPECT_EQ(changes.count(), 0);
}

TEST(PresetManagerModel, FactoryResetHappensOnlyWhenConfirmed)
{
    Fixture f({ makeVideo(QStringLiteral("Mine")), makeAudio(QStringLiteral("Mine too")) });
    f.model.viewAppeared();
    const QList<AnyPreset> before = f.store.allPresets();
    const auto selectedBefore = f.model.selectedPresetID();

    // Declined: one question is asked with these exact texts, and the store and selection stay as
    // they were.
    f.answer = false;
    f.model.requestFactoryReset();
    ASSERT_EQ(f.questions.size(), 1u);
    EXPECT_EQ(f.questions[0].title, QStringLiteral("Reset all presets?"));
    EXPECT_EQ(f.questions[0].message, QStringLiteral("Presets you made or changed will be lost."));
    EXPECT_EQ(f.questions[0].cancelButton, QStringLiteral("Cancel"));
    EXPECT_EQ(f.questions[0].confirmButton, QStringLiteral("Reset"));
    // QList equality compares every preset, identifiers and fields, so nothing was rewritten.
    EXPECT_EQ(f.store.allPresets(), before);
    EXPECT_EQ(f.model.selectedPresetID(), selectedBefore);

    // Two resets in a row: each gives the built-in presets fresh identifiers.
    f.answer = true;
    f.model.requestFactoryReset();
    const QList<AnyPreset> firstReset = f.store.allPresets();
    f.model.requestFactoryReset();
    const QList<AnyPreset> secondReset = f.store.allPresets();
    // Ten built-in presets, and the user's two are gone.
    ASSERT_EQ(secondReset.size(), 10);
    EXPECT_EQ(f.names().first(), QStringLiteral("H.264 Broadcast 25fps"));
    EXPECT_FALSE(f.names().contains(QStringLiteral("Mine")));
    // Position by position, each preset after the second reset has an identifier different from
    // the one after the first, so every reset creates new identifiers.
    for (int i = 0; i < secondReset.size(); ++i)
        EXPECT_NE(secondReset[i].id(), firstReset[i].id());
    // After a reset the first built-in preset is selected and loaded into the editor.
    EXPECT_EQ(f.model.selectedPresetID(), secondReset.first().id());
    EXPECT_EQ(f.model.editingPresetName(), QStringLiteral("H.264 Broadcast 25fps"));
}

TEST(PresetManagerModel, FactoryResetWithoutAWayToAskKeepsThePresets)
{
    // No Fixture here: the store keeps its ten built-in presets and gains "Mine", eleven in all.
    PresetStore store;
    store.addPreset(makeAudio(QStringLiteral("Mine")));
    // An empty hook gives the model no way to ask, and the count of 11 below shows it does not
    // reset without an answer.
    PresetManagerModel model(store, {});
    model.requestFactoryReset();
    EXPECT_EQ(store.allPresets().size(), 11);
}

TEST(PresetManagerModel, LoadAndSaveRoundTripEveryField)
{
    // Once for a video and once for an audio preset whose values differ from the editor's
    // defaults.
    for (const AnyPreset& stored : { AnyPreset(unusualVideo()), AnyPreset(unusualAudio()) }) {
        Fixture f({ makeVideo(QStringLiteral("Other")), stored });
        // Selecting loads every field into the editor; saving with no edits writes them straight
        // back.
        f.model.setSelectedPresetID(stored.id());
        QSignalSpy changes(&f.store, &PresetStore::allPresetsChanged);
        f.model.savePreset();
        // Exactly one store notification per save, which is what the main window's preset menu
        // listens to.
        EXPECT_EQ(changes.count(), 1) << "the main window's preset menu follows the store";
        // Equal to the original and still at index 1, so loading followed by saving neither loses
        // nor changes a field nor moves the preset.
        EXPECT_EQ(f.store.allPresets().at(1), stored) << stored.name().toStdString();
    }
}

TEST(PresetManagerModel, LoadingFillsTheFieldsByKind)
{
    const VideoPreset video = unusualVideo();
    const AudioPreset audio = unusualAudio();
    Fixture f({ video, audio });

    f.model.setSelectedPresetID(video.id);
    EXPECT_EQ(f.model.editingOutputFormat(), video.outputFormat);
    EXPECT_EQ(f.model.editingVideoCodec(), VideoCodec::prores4444);
    // The absent resolution loads as absent, not as the 1080p default.
    EXPECT_FALSE(f.model.editingResolution());
    EXPECT_EQ(f.model.editingFrameRate(), VideoFrameRate::fps5994);
    EXPECT_EQ(f.model.editingCRF(), 41) << "kept as stored, outside the slider's range";
    EXPECT_EQ(f.model.editingInterlacingHandlingMode(), InterlacingHandlingMode::keepOriginal);
    // A dBFS target selects the dbfs mode; the preset has no LUFS target, so that field stays at
    // the editor's starting -23.
    EXPECT_EQ(f.model.editingLevelMode(), LevelMode::dbfs);
    EXPECT_EQ(f.model.editingDBFSTarget(), -3.7f);
    EXPECT_EQ(f.model.editingLUFSTarget(), -23.0f);
    // The named loudness preset is loaded on its own, including the custom value of -19.5.
    EXPECT_EQ(f.model.editingLUFSPreset(), AudioLevelPreset::custom(-19.5f));
    EXPECT_FALSE(f.model.editingKeepOriginalDate());
    EXPECT_TRUE(f.model.editingWriteDateToFilename());

    // An audio preset resets the video fields, keeps the interlacing field
    // and the peak target it does not carry.
    f.model.setSelectedPresetID(audio.id);
    EXPECT_EQ(f.model.editingOutputFormat(), audio.outputFormat);
    // The video fields fall back to the new-preset defaults: H.264, 1080p, source frame rate and
    // CRF 23.
    EXPECT_EQ(f.model.editingVideoCodec(), VideoCodec::h264);
    EXPECT_EQ(f.model.editingResolution(), VideoResolution::p1080);
    EXPECT_EQ(f.model.editingFrameRate(), VideoFrameRate::source);
    EXPECT_EQ(f.model.editingCRF(), 23);
    EXPECT_EQ(f.model.editingInterlacingHandlingMode(), InterlacingHandlingMode::keepOriginal);
    EXPECT_EQ(f.model.editingAudioCodec(), AudioCodec::heAacV2);
    EXPECT_EQ(f.model.editingAudioBitrate(), AudioBitrate::kbps16);
    EXPECT_FALSE(f.model.editingAudioBitDepth());
    EXPECT_EQ(f.model.editingLevelMode(), LevelMode::lufs);
    EXPECT_EQ(f.model.editingLUFSTarget(), -31.0f);
    // -3.7 is left over from the video preset loaded before.
    EXPECT_EQ(f.model.editingDBFSTarget(), -3.7f);
}

TEST(PresetManagerModel, SavingWritesTheEditedFieldsInPlace)
{
    const VideoPreset video = unusualVideo();
    Fixture f({ video, makeVideo(QStringLiteral("Second")), makeAudio(QStringLiteral("A")) });
    f.model.setSelectedPresetID(video.id);

    // Each setter below moves one field away from Odd Video's value, so the expected preset shows
    // that every field was written.
    f.model.setEditingPresetName(QStringLiteral("Edited"));
    f.model.setEditingOutputFormat(OutputFormat::video(VideoFormat::mp4));
    f.model.setEditingVideoCodec(VideoCodec::h265);
    f.model.setEditingResolution(VideoResolution::p720);
    f.model.setEditingFrameRate(VideoFrameRate::fps25);
    f.model.setEditingCRF(30);
    f.model.setEditingAudioCodec(AudioCodec::aac);
    f.model.setEditingAudioBitrate(AudioBitrate::kbps320);
    f.model.setEditingAudioSampleRate(SampleRate::rate44100);
    f.model.setEditingAudioBitDepth(BitDepth::depth16);
    f.model.setEditingInterlacingHandlingMode(InterlacingHandlingMode::makeProgressive);
    // Mode none saves AudioLevelTarget::none() even though the editor still holds the loaded -3.7
    // dBFS target.
    f.model.setEditingLevelMode(LevelMode::none);
    // The LUFS preset is saved beside the target even with the mode at none.
    f.model.setEditingLUFSPreset(AudioLevelPreset::atsc());
    f.model.setEditingKeepOriginalDate(true);
    f.model.setEditingWriteDateToFilename(false);
    f.model.savePreset();

    // Same identifier and same place in the store; every other field comes from the editor.
    const VideoPreset expected { video.id, QStringLiteral("Edited"),
        OutputFormat::video(VideoFormat::mp4), VideoCodec::h265, VideoResolution::p720,
        VideoFrameRate::fps25, 30, AudioCodec::aac, AudioBitrate::kbps320, SampleRate::rate44100,
        BitDepth::depth16, InterlacingHandlingMode::makeProgressive, AudioLevelTarget::none(),
        AudioLevelPreset::atsc(), true, false };
    ASSERT_TRUE(f.store.allPresets().at(0).isVideo());
    EXPECT_EQ(*f.store.allPresets().at(0).videoPreset(), expected);
    EXPECT_EQ(f.model.selectedPresetID(), video.id);

    // An audio format turns the preset into an audio preset at the same place.
    f.model.setEditingOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    f.model.savePreset();
    EXPECT_EQ(f.names(), QStringList({ "Edited", "Second", "A" }));
    const AnyPreset converted = f.store.allPresets().at(0);
    ASSERT_TRUE(converted.isAudio());
    EXPECT_EQ(converted.id(), video.id);
    // Fields both kinds share, such as the 320 kbps bitrate, carry over from the editor into the
    // converted audio preset.
    EXPECT_EQ(converted.audioPreset()->outputFormat, OutputFormat::audio(AudioFormat::m4a));
    EXPECT_EQ(converted.audioPreset()->audioBitrate, AudioBitrate::kbps320);
    // Saving neither reloads the fields nor moves the selection.
    EXPECT_EQ(f.model.editingVideoCodec(), VideoCodec::h265);
    EXPECT_EQ(f.model.selectedPresetID(), video.id);
}

TEST(PresetManagerModel, LevelTargetFollowsTheModeAndItsOwnTarget)
{
    Fixture f({});
    // All three targets differ before the loop, so each mode can be seen to take only its own.
    f.model.setEditingDBFSTarget(-6.5f);
    f.model.setEditingLUFSTarget(-18.0f);
    // The named LUFS preset plays no part in the target: lufs mode still yields the slider's -18.
    f.model.setEditingLUFSPreset(AudioLevelPreset::spotify());
    const std::vector<std::pair<LevelMode, AudioLevelTarget>> cases {
        { LevelMode::none, AudioLevelTarget::none() },
        { LevelMode::dbfs, AudioLevelTarget::dbFS(-6.5f) },
        { LevelMode::lufs, AudioLevelTarget::integratedLUFS(-18.0f) },
    };
    for (const auto& [mode, target] : cases) {
        f.model.setEditingLevelMode(mode);
        EXPECT_EQ(f.model.makeLevelTarget(), target);
    }
}

TEST(PresetManagerModel, NamedLoudnessPresetIsStoredBesideTheSliderTarget)
{
    // "Spotify (-14)" chosen while the slider stays at -23: the target saved
    // is the slider's; the named preset travels beside it.
    const AudioPreset audio = makeAudio(QStringLiteral("Loud"));
    Fixture f({ audio });
    f.model.setSelectedPresetID(audio.id);
    f.model.setEditingLevelMode(LevelMode::lufs);
    f.model.setEditingLUFSPreset(AudioLevelPreset::spotify());
    // Choosing the named preset leaves the editor's target at -23.
    EXPECT_EQ(f.model.editingLUFSTarget(), -23.0f);
    f.model.savePreset();
    const AudioPreset saved = *f.store.allPresets().first().audioPreset();
    EXPECT_EQ(saved.audioLevelProcessing, AudioLevelTarget::integratedLUFS(-23.0f));
    EXPECT_EQ(saved.selectedLUFSPreset, AudioLevelPreset::spotify());
}

TEST(PresetManagerModel, PresetRemovedElsewhereLeavesSelectionAndFields)
{
    const VideoPreset video = unusualVideo();
    Fixture f({ video, makeAudio(QStringLiteral("A")) });
    f.model.setSelectedPresetID(video.id);
    // Spies on the model's own signals, not the store's.
    QSignalSpy listChanges(&f.model, &PresetManagerModel::presetsChanged);
    QSignalSpy selectionChanges(&f.model, &PresetManagerModel::selectedPresetIDChanged);

    f.store.deletePreset(video.id);
    // One list notification for the store change, but no selection notification: the model keeps
    // the removed identifier.
    EXPECT_EQ(listChanges.count(), 1);
    EXPECT_EQ(selectionChanges.count(), 0);
    EXPECT_EQ(f.model.selectedPresetID(), video.id);
    // selectedPreset() finds nothing for the identifier, while the editor keeps the removed
    // preset's fields.
    EXPECT_FALSE(f.model.selectedPreset());
    EXPECT_EQ(f.model.editingPresetName(), video.name);

    // Saving over an identifier the store no longer holds changes nothing.
    const QList<AnyPreset> before = f.store.allPresets();
    f.model.savePreset();
    EXPECT_EQ(f.store.allPresets(), before);
}
