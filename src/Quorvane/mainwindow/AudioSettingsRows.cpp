/*
 * Builds the sound rows shared by both settings cards and later refreshes them from the model.
 * addAudioSettingsRows creates the menus in a fixed order (codec, sample rate, bit depth, bit rate
 * with caption, divider, level panel), wires each menu's pick to a model setter through `context`,
 * and returns the pointers. refresh fills the codec and bit-rate menus, selects the model's
 * choices, and shows or hides the bit-depth and bit-rate rows by codec.
 */
#include "Quorvane/mainwindow/AudioSettingsRows.h"

#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/AudioBitrateOffer.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/LevelProcessingPanel.h"
#include "Quorvane/mainwindow/SettingsRows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{

// Only the labelled layout uses the compact font; unlabelled menus keep the default one.
MenuPicker* makeMenu(const QString& name, AudioRowLabels labels)
{
    auto* menu = new MenuPicker(name);
    if (labels == AudioRowLabels::leading)
        useCompactFont(menu);
    return menu;
}

// Adds `menu` to `stack` as the labels ask; returns what stands for it there.
QWidget* addMenu(QVBoxLayout* stack, MenuPicker* menu, const QString& label, AudioRowLabels labels)
{
    // Unlabelled, the menu sits alone at the leading edge and is itself the returned widget, so
    // hiding it hides just the menu.
    if (labels == AudioRowLabels::none) {
        stack->addWidget(menu, 0, Qt::AlignLeft);
        return menu;
    }
    QWidget* row = makeSettingsRow(label, menu);
    stack->addWidget(row);
    return row;
}

} // namespace

AudioSettingsRows addAudioSettingsRows(
    ContentView& view, QVBoxLayout* stack, QObject* context, AudioRowLabels labels)
{
    // The pick handlers capture this pointer, so the model has to outlive `context`'s connections.
    ContentView* model = &view;
    AudioSettingsRows rows;
    rows.codecMenu = makeMenu(QStringLiteral("Audio Codec"), labels);
    QObject::connect(rows.codecMenu, &MenuPicker::picked, context,
        [model](int key) { model->setSelectedAudioCodec(static_cast<AudioCodec>(key)); });
    addMenu(stack, rows.codecMenu, QStringLiteral("Audio Codec:"), labels);

    rows.sampleRateMenu = makeMenu(QStringLiteral("Sample Rate"), labels);
    QList<MenuPicker::Row> sampleRates;
    // Sample-rate rows never change, so they are filled once here; each row's key is the enum's
    // integer value, cast back in the pick handler.
    for (SampleRate rate : allCases<SampleRate>())
        sampleRates.append({ sampleRateOptionLabel(rate), static_cast<int>(rate) });
    rows.sampleRateMenu->setRows(sampleRates);
    QObject::connect(rows.sampleRateMenu, &MenuPicker::picked, context,
        [model](int key) { model->setSelectedSampleRate(static_cast<SampleRate>(key)); });
    addMenu(stack, rows.sampleRateMenu, QStringLiteral("Sample Rate:"), labels);

    rows.bitDepthMenu = makeMenu(QStringLiteral("Bit Depth"), labels);
    // Only 16 and 24 bit are offered.
    rows.bitDepthMenu->setRows({ { bitDepthOptionLabel(BitDepth::depth16), int(BitDepth::depth16) },
        { bitDepthOptionLabel(BitDepth::depth24), int(BitDepth::depth24) } });
    QObject::connect(rows.bitDepthMenu, &MenuPicker::picked, context,
        [model](int key) { model->setSelectedBitDepth(static_cast<BitDepth>(key)); });
    rows.bitDepthRow = addMenu(stack, rows.bitDepthMenu, QStringLiteral("Bit Depth:"), labels);

    rows.bitrateMenu = makeMenu(QStringLiteral("Bitrate"), labels);
    QObject::connect(rows.bitrateMenu, &MenuPicker::picked, context,
        [model](int key) { model->setSelectedAudioBitrate(static_cast<AudioBitrate>(key)); });
    // With labels the menu and its caption come and go as one row.
    QVBoxLayout* bitrateStack = stack;
    // Labelled, the menu's row and its caption go into one container widget, so hiding bitrateRow
    // hides both.
    if (labels == AudioRowLabels::leading) {
        rows.bitrateRow = new QWidget;
        bitrateStack = new QVBoxLayout(rows.bitrateRow);
        bitrateStack->setContentsMargins(0, 0, 0, 0);
        bitrateStack->setSpacing(12);
    }
    QWidget* bitrateMenuRow
        = addMenu(bitrateStack, rows.bitrateMenu, QStringLiteral("Bitrate:"), labels);
    rows.bitrateCaption = makeTextLabel({}, TextStyles::caption(), true);
    if (labels == AudioRowLabels::leading) {
        rows.bitrateCaption->setContentsMargins(16, 0, 0, 0);
        bitrateStack->addWidget(rows.bitrateCaption);
        stack->addWidget(rows.bitrateRow);
    } else {
        // Unlabelled, bitrateRow is the bare menu, and the caption added beside it on the card's
        // stack has to be hidden on its own.
        rows.bitrateRow = bitrateMenuRow;
        bitrateStack->addWidget(rows.bitrateCaption);
    }

    stack->addWidget(makeDivider(8));
    rows.levelPanel = new LevelProcessingPanel(view);
    stack->addWidget(rows.levelPanel);
    return rows;
}

void AudioSettingsRows::refresh(
    const ContentView& view, const QList<MenuPicker::Row>& codecs, const QString& caption) const
{
    const AudioCodec codec = view.selectedAudioCodec();
    codecMenu->setRows(codecs);
    // The codec rows are set again on each refresh because the container decides which codecs are
    // offered.
    codecMenu->setChosenKey(static_cast<int>(codec));
    sampleRateMenu->setChosenKey(static_cast<int>(view.selectedSampleRate()));

    // Bit depth shows only for PCM; its choice is still set while hidden, so it is right when the
    // row appears.
    bitDepthRow->setVisible(showsBitDepthMenu(codec));
    bitDepthMenu->setChosenKey(static_cast<int>(view.selectedBitDepth()));

    const bool bitrate = showsBitrateMenu(codec);
    bitrateRow->setVisible(bitrate);
    // This matters in the unlabelled layout, where the caption is not inside bitrateRow.
    bitrateCaption->setVisible(bitrate);
    QList<MenuPicker::Row> rates;
    for (AudioBitrate rate : offeredAudioBitrates(codec))
        rates.append({ bitrateOptionLabel(rate, codec), static_cast<int>(rate) });
    bitrateMenu->setRows(rates);
    // A stored rate the codec does not offer shows no row chosen and stays
    // stored until the user picks one.
    bitrateMenu->setChosenKey(static_cast<int>(view.selectedAudioBitrate()));
    bitrateCaption->setText(caption);
}

} // namespace Quorvane
