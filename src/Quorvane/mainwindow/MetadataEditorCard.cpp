#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildMetadataEditorCard(ContentView&, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Metadata Editor"));
}

} // namespace Quorvane
