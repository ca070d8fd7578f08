#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildFilesCard(ContentView&, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Files"));
}

} // namespace Quorvane
