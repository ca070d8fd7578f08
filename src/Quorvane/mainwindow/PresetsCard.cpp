/*
 * Adds the Presets heading and a PresetPicker over the window's model to a card's layout.
 */
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/PresetPicker.h"

#include <QBoxLayout>
#include <QLabel>

namespace Quorvane
{

void buildPresetsCard(ContentView& model, QBoxLayout* stack)
{
    QLabel* heading = makeCardHeading("Presets");
    stack->addWidget(heading);
    auto* picker = new PresetPicker(model);
    // The heading names the picker as its buddy label.
    heading->setBuddy(picker);
    // The object name lets other code find the picker with findChild.
    picker->setObjectName(QStringLiteral("presetPicker"));
    stack->addWidget(picker);
}

} // namespace Quorvane
