#include "Quorvane/mainwindow/ContentView.h"

#include "platform/foundation/Console.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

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
// URL, a relative one) is dropped without a word. The file joins the list in
// a step of its own, as a drop's files are added one by one.
void ContentView::loadDroppedFileURL(const QString& droppedURL)
{
    const QUrl url(droppedURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return;
    const QString local = url.toLocalFile();
    if (!QDir::isAbsolutePath(local))
        return;
    // A folder arrives with a trailing slash; its name is the last component.
    const QString path = QDir::cleanPath(local);
    QMetaObject::invokeMethod(
        this, [this, path] { addFile(path); }, Qt::QueuedConnection);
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
