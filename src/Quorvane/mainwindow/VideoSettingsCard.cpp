#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildVideoSettingsCard(ContentView&, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Video Settings"));
}

} // namespace Quorvane
