#include "Quorvane/mainwindow/AudioSettingsCardWidget.h"

#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/AudioBitrateOffer.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/LevelProcessingPanel.h"
#include "Quorvane/mainwindow/MenuPicker.h"
#include "Quorvane/mainwindow/SettingsRows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Quorvane
{

AudioSettingsCardWidget::AudioSettingsCardWidget(ContentView& view, QWidget* parent)
    : LabelledGroup(QStringLiteral("Audio Settings"), parent)
    , view_(view)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    codecMenu_ = new MenuPicker(QStringLiteral("Audio Codec"));
    connect(codecMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedAudioCodec(static_cast<AudioCodec>(key)); });
    stack->addWidget(codecMenu_, 0, Qt::AlignLeft);

    sampleRateMenu_ = new MenuPicker(QStringLiteral("Sample Rate"));
    QList<MenuPicker::Row> sampleRates;
    for (SampleRate rate : allCases<SampleRate>())
        sampleRates.append({ sampleRateOptionLabel(rate), static_cast<int>(rate) });
    sampleRateMenu_->setRows(sampleRates);
    connect(sampleRateMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedSampleRate(static_cast<SampleRate>(key)); });
    stack->addWidget(sampleRateMenu_, 0, Qt::AlignLeft);

    bitDepthMenu_ = new MenuPicker(QStringLiteral("Bit Depth"));
    bitDepthMenu_->setRows({ { bitDepthOptionLabel(BitDepth::depth16), int(BitDepth::depth16) },
        { bitDepthOptionLabel(BitDepth::depth24), int(BitDepth::depth24) } });
    connect(bitDepthMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedBitDepth(static_cast<BitDepth>(key)); });
    stack->addWidget(bitDepthMenu_, 0, Qt::AlignLeft);

    bitrateMenu_ = new MenuPicker(QStringLiteral("Bitrate"));
    connect(bitrateMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedAudioBitrate(static_cast<AudioBitrate>(key)); });
    stack->addWidget(bitrateMenu_, 0, Qt::AlignLeft);
    caption_ = makeTextLabel({}, TextStyles::caption(), true);
    stack->addWidget(caption_);

    stack->addWidget(makeDivider(8));
    levelPanel_ = new LevelProcessingPanel(view_);
    stack->addWidget(levelPanel_);

    connect(&view_, &ContentView::fieldChanged, this, &AudioSettingsCardWidget::refresh);
    refresh();
}

void AudioSettingsCardWidget::refresh()
{
    // The card stands for an audio output only; its place is hidden otherwise.
    const std::optional<AudioFormat> format = view_.selectedOutputFormat().audioFormat();
    if (!format)
        return;
    const AudioCodec codec = view_.selectedAudioCodec();
    QList<MenuPicker::Row> codecs;
    for (const AudioCodecOption& option : audioCodecOptions(*format))
        codecs.append({ option.text, static_cast<int>(option.codec) });
    codecMenu_->setRows(codecs);
    codecMenu_->setChosenKey(static_cast<int>(codec));
    sampleRateMenu_->setChosenKey(static_cast<int>(view_.selectedSampleRate()));

    bitDepthMenu_->setVisible(showsBitDepthMenu(codec));
    bitDepthMenu_->setChosenKey(static_cast<int>(view_.selectedBitDepth()));

    const bool bitrate = showsBitrateMenu(codec);
    bitrateMenu_->setVisible(bitrate);
    caption_->setVisible(bitrate);
    QList<MenuPicker::Row> rates;
    for (AudioBitrate rate : offeredAudioBitrates(codec))
        rates.append({ bitrateOptionLabel(rate, codec), static_cast<int>(rate) });
    bitrateMenu_->setRows(rates);
    // A stored rate the codec does not offer shows no row chosen and stays
    // stored until the user picks one.
    bitrateMenu_->setChosenKey(static_cast<int>(view_.selectedAudioBitrate()));
    caption_->setText(audioCardBitrateCaption(codec));
}

} // namespace Quorvane
