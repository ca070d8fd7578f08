#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/PresetPicker.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildPresetsCard(ContentView& model, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Presets"));
    auto* picker = new PresetPicker(model);
    picker->setObjectName(QStringLiteral("presetPicker"));
    stack->addWidget(picker);
}

} // namespace Quorvane
