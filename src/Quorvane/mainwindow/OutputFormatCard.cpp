#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildOutputFormatCard(ContentView&, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Output Format"));
}

} // namespace Quorvane
