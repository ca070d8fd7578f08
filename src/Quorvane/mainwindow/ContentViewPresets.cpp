#include "Quorvane/mainwindow/ContentView.h"

// Presets and the rules that keep the settings consistent with each other.

namespace Quorvane
{

void ContentView::adjustAudioCodec()
{
}

void ContentView::onPresetSelectionChange()
{
}

} // namespace Quorvane
