#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildAudioSettingsCard(ContentView&, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Audio Settings"));
}

} // namespace Quorvane
