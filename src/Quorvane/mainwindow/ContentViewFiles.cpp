#include "Quorvane/mainwindow/ContentView.h"

// The file list: adding, removing and reordering input files.

namespace Quorvane
{

void ContentView::addFile(const QString& path)
{
    if (!isSupportedMediaFile(path))
        return;
    setSelectedFiles(selectedFiles_ + QStringList { path });
    readFileMetadata(path);
}

} // namespace Quorvane
