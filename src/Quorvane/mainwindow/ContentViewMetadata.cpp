#include "Quorvane/mainwindow/ContentView.h"

// Reading an input's metadata into the editor and handing edits to the engine.

namespace Quorvane
{

void ContentView::readFileMetadata(const QString&)
{
}

} // namespace Quorvane
