/*
 * Fills the metadata editor's place with one MetadataEditorPanel bound to the model.
 */
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/MetadataEditorPanel.h"

#include <QBoxLayout>

namespace Quorvane
{

void buildMetadataEditorCard(ContentView& model, QBoxLayout* stack)
{
    stack->addWidget(new MetadataEditorPanel(model));
}

} // namespace Quorvane
