#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildPresetsCard(ContentView&, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Presets"));
}

} // namespace Quorvane
