/*
 * A card that builds the shared audio rows without labels and redraws them from the model whenever
 * any field changes. Its refresh passes the container's codec rows and the audio card's caption to
 * the rows' own refresh.
 */
#include "Quorvane/mainwindow/AudioSettingsCardWidget.h"

#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/AudioBitrateOffer.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/LevelProcessingPanel.h"
#include "Quorvane/mainwindow/MenuPicker.h"
#include "Quorvane/mainwindow/SettingsRows.h"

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

    rows_ = addAudioSettingsRows(view_, stack, this, AudioRowLabels::none);

    connect(&view_, &ContentView::fieldChanged, this, &AudioSettingsCardWidget::refresh);
    // Runs once here so the menus show the model's choices before the first change arrives.
    refresh();
}

void AudioSettingsCardWidget::refresh()
{
    // The card stands for an audio output only; its place is hidden otherwise.
    const std::optional<AudioFormat> format = view_.selectedOutputFormat().audioFormat();
    // With no audio format selected, the rows keep whatever they last showed.
    if (!format)
        return;
    QList<MenuPicker::Row> codecs;
    for (const AudioCodecOption& option : audioCodecOptions(*format))
        codecs.append({ option.text, static_cast<int>(option.codec) });
    rows_.refresh(view_, codecs, audioCardBitrateCaption(view_.selectedAudioCodec()));
}

} // namespace Quorvane
