/*
 * Adds the "Audio Settings" heading and then the card, under the object name "audioSettings", to
 * the given stack.
 */
#include "Quorvane/mainwindow/AudioSettingsCardWidget.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildAudioSettingsCard(ContentView& model, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Audio Settings"));
    auto* card = new AudioSettingsCardWidget(model);
    card->setObjectName(QStringLiteral("audioSettings"));
    stack->addWidget(card);
}

} // namespace Quorvane
