#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/FilesCardWidget.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

// The place gives the card no inset or fill: the card paints its own violet
// bands up to the place's rounded corners.
void buildFilesCard(ContentView& model, QBoxLayout* stack)
{
    stack->addWidget(new FilesCardWidget(model));
}

} // namespace Quorvane
