#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildOptionsCard(ContentView&, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Options"));
}

} // namespace Quorvane
