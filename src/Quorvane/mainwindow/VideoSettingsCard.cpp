/*
 * Adds the "Video Settings" heading and then the card widget, bound to the model, to the given
 * stack, heading first.
 */
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/VideoSettingsCardWidget.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildVideoSettingsCard(ContentView& model, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Video Settings"));
    auto* card = new VideoSettingsCardWidget(model);
    card->setObjectName(QStringLiteral("videoSettings"));
    stack->addWidget(card);
}

} // namespace Quorvane
