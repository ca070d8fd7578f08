#pragma once

#include <QLabel>

#include <functional>

class QWidget;
class QBoxLayout;

namespace Quorvane
{

class ContentView;

// The cards of the main window. The frame (MainWindowView) owns the places,
// their order and their surfaces; each function here fills one place by
// adding the card's content to the given stack, and lives in the card's own
// file. Widgets made here read the model and write it through its setters.

void buildFilesCard(ContentView& model, QBoxLayout* stack); // draws its own background
void buildOptionsCard(ContentView& model, QBoxLayout* stack);
void buildPresetsCard(ContentView& model, QBoxLayout* stack);
void buildOutputFormatCard(ContentView& model, QBoxLayout* stack);
void buildVideoSettingsCard(ContentView& model, QBoxLayout* stack);
void buildAudioSettingsCard(ContentView& model, QBoxLayout* stack);
void buildMetadataEditorCard(ContentView& model, QBoxLayout* stack);
// The bottom bar's row: progress line, output preview, Convert or Stop.
// `filesList` gives the files list, where focus goes after Stop while Convert
// waits for the running file.
void buildBottomBarContent(
    ContentView& model, QBoxLayout* row, std::function<QWidget*()> filesList);

// A card's heading in the headline style.
QLabel* makeCardHeading(const char* text);

} // namespace Quorvane
