#include "Quorvane/mainwindow/ContentView.h"

#include "platform/foundation/Console.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <utility>

// The file list: adding, removing and reordering input files.

namespace Quorvane
{

using platform::foundation::Console;

namespace
{

// The inputs the open dialog offers, audio then video; the same set that
// isSupportedMediaFile accepts.
const char* const openPanelExtensions[] = {
    "mp3",
    "m4a",
    "aac",
    "wav",
    "aiff",
    "aif",
    "flac",
    "alac",
    "ogg",
    "wma",
    "ac3",
    "dts",
    "caf",
    "mp4",
    "m4v",
    "mov",
    "avi",
    "mkv",
    "wmv",
    "flv",
    "webm",
    "3gp",
    "3g2",
    "mts",
    "m2ts",
    "ts",
    "mxf",
    "prores",
};

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void ContentView::addFile(const QString& path)
{
    if (!isSupportedMediaFile(path)) {
        showUnsupportedFileAlert(path);
        return;
    }
    setSelectedFiles(selectedFiles_ + QStringList { path });
    readFileMetadata(path);
}

void ContentView::showUnsupportedFileAlert(const QString& path)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.title = QStringLiteral("Unsupported File Type");
    alert.informativeText = QStringLiteral("The file '") + fileName(path)
        + QStringLiteral("' is not a supported media file. Please select audio or video files "
                         "only.");
    alert.buttons = { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal, {} } };
    presentAlert(alert);
}

void ContentView::removeFile(const QString& path)
{
    QStringList kept = selectedFiles_;
    kept.removeIf(sameURLPredicate(path));
    setSelectedFiles(kept);
}

void ContentView::moveFile(qint64 source, qint64 destination)
{
    const qint64 count = selectedFiles_.size();
    if (source < 0 || source >= count || destination < 0 || destination >= count
        || source == destination)
        return;
    reorderSelectedFiles(source, destination);
    Console::line(QStringLiteral("✅ Moved file from index ") + QString::number(source)
        + QStringLiteral(" to ") + QString::number(destination));
}

void ContentView::reorderSelectedFiles(qint64 from, qint64 to)
{
    QStringList files = selectedFiles_;
    const QString moved = files.takeAt(from);
    files.insert(to, moved);
    setSelectedFiles(files);
}

void ContentView::clearFiles()
{
    setSelectedFiles({});
}

bool ContentView::supportedFilePredicate(const QString& path)
{
    return isSupportedMediaFile(path);
}

bool ContentView::unsupportedFilePredicate(const QString& path)
{
    return !isSupportedMediaFile(path);
}

std::function<bool(const QString&)> ContentView::sameURLPredicate(const QString& path)
{
    return [path](const QString& other) { return other == path; };
}

bool ContentView::handleFileDrop(const QStringList& droppedURLs)
{
    for (const QString& url : droppedURLs)
        loadDroppedFileURL(url);
    return true;
}

// A dropped item that names no local file (a web address, text that is no
// URL, a relative one) is dropped without a word. The drop's files wait for
// one step after the drop has returned, which adds them all: a drop of
// 10,000 files changes the list once, not 10,000 times.
void ContentView::loadDroppedFileURL(const QString& droppedURL)
{
    const QUrl url(droppedURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return;
    const QString local = url.toLocalFile();
    if (!QDir::isAbsolutePath(local))
        return;
    // A folder arrives with a trailing slash; its name is the last component.
    droppedFilesWaiting_.append(QDir::cleanPath(local));
    if (droppedFilesWaiting_.size() == 1)
        QMetaObject::invokeMethod(this, &ContentView::addDroppedFiles, Qt::QueuedConnection);
}

// What addFile does for each dropped file, in the drop's order: unsupported
// files raise their own alert, supported ones are appended (together) and
// each has its metadata read.
void ContentView::addDroppedFiles()
{
    const QStringList dropped = std::exchange(droppedFilesWaiting_, {});
    QStringList supported;
    for (const QString& path : dropped) {
        if (isSupportedMediaFile(path))
            supported.append(path);
        else
            showUnsupportedFileAlert(path);
    }
    if (supported.isEmpty())
        return;
    setSelectedFiles(selectedFiles_ + supported);
    for (const QString& path : std::as_const(supported))
        readFileMetadata(path);
}

void ContentView::addFilesChosenInOpenPanel(const QStringList& paths)
{
    QStringList supported;
    QStringList refused;
    for (const QString& path : paths)
        (supportedFilePredicate(path) ? supported : refused).append(path);
    if (!supported.isEmpty()) {
        setSelectedFiles(selectedFiles_ + supported);
        readFileMetadata(supported.first());
    }
    if (!refused.isEmpty())
        showSkippedFilesAlert(refused);
}

// Both cases of each extension: a file dialog may match patterns case by
// case, and CLIP.MOV must be as selectable as clip.mov.
QStringList ContentView::openPanelNameFilters()
{
    QStringList patterns;
    for (const char* extension : openPanelExtensions) {
        const QString lower = QString::fromLatin1(extension);
        patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    return { QStringLiteral("Audio and video files (") + patterns.join(QLatin1Char(' '))
            + QLatin1Char(')'),
        QStringLiteral("All files (*)") };
}

} // namespace Quorvane
