#include "Quorvane/mainwindow/ContentView.h"

#include "Quorvane/core/FileThread.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <utility>

// What the window does when it is shown and hidden, and the files that reach
// it from outside its own controls.

namespace Quorvane
{

using platform::foundation::Console;
using platform::foundation::NotificationHub;

namespace
{

const QString outputDirectoryBookmarkKey = QStringLiteral("outputDirectoryBookmark");

const QSet<QString>& supportedExtensions()
{
    static const QSet<QString> extensions {
        // audio
        QStringLiteral("mp3"),
        QStringLiteral("m4a"),
        QStringLiteral("aac"),
        QStringLiteral("wav"),
        QStringLiteral("aiff"),
        QStringLiteral("aif"),
        QStringLiteral("flac"),
        QStringLiteral("alac"),
        QStringLiteral("ogg"),
        QStringLiteral("wma"),
        QStringLiteral("ac3"),
        QStringLiteral("dts"),
        QStringLiteral("caf"),
        // video
        QStringLiteral("mp4"),
        QStringLiteral("m4v"),
        QStringLiteral("mov"),
        QStringLiteral("avi"),
        QStringLiteral("mkv"),
        QStringLiteral("wmv"),
        QStringLiteral("flv"),
        QStringLiteral("webm"),
        QStringLiteral("3gp"),
        QStringLiteral("3g2"),
        QStringLiteral("mts"),
        QStringLiteral("m2ts"),
        QStringLiteral("ts"),
        QStringLiteral("mxf"),
        QStringLiteral("prores"),
    };
    return extensions;
}

// The text after the last dot of the file name; a name that starts with its
// only dot (".profile") has none. Read off the path itself: a request of many
// thousand files asks this once per file.
QStringView pathExtension(QStringView path)
{
    const QStringView name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The names of skipped files, as many as a screen shows, then how many more
// there are: a hand-off of 10,000 documents names the first few and says
// "and 9,990 more" instead of a list taller than any screen.
QString skippedFileNames(const QStringList& files)
{
    constexpr qsizetype mostNames = 40;
    constexpr qsizetype mostCharacters = 1500;
    QString names;
    qsizetype listed = 0;
    for (const QString& file : files) {
        const QString name = fileName(file);
        if (listed == mostNames || (listed > 0 && names.size() + 2 + name.size() > mostCharacters))
            break;
        if (listed > 0)
            names += QStringLiteral(", ");
        names += name;
        ++listed;
    }
    if (listed < files.size()) {
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        names += QStringLiteral(" and ") + locale.toString(files.size() - listed)
            + QStringLiteral(" more");
    }
    return names;
}

} // namespace

bool ContentView::isSupportedMediaFile(const QString& path)
{
    const QString extension = pathExtension(path).toString().toLower();
    return !extension.isEmpty() && supportedExtensions().contains(extension);
}

void ContentView::contentViewOnAppear()
{
    adjustAudioCodec();
    if (!selectedAnyPreset_ && !presetStore_.allPresets().isEmpty()) {
        setSelectedAnyPreset(presetStore_.allPresets().first());
        onPresetSelectionChange();
    }
    restoreOutputDirectoryBookmark();

    // Listen first, then take the list: a file queued in between is posted
    // and heard, and none is taken twice.
    if (!finderFilesObserver_) {
        finderFilesObserver_ = connect(&NotificationHub::instance(),
            &NotificationHub::addFilesFromFinder, this, &ContentView::onAddFilesFromFinder);
    }
    // Files that came while this window was hidden follow the rule of files
    // from outside: those listed already are left out. A window shown for
    // the first time lists nothing yet, so all of them are added.
    const QStringList pending = PendingFileURLs::take();
    if (!pending.isEmpty())
        addFinderFilesTask(pending);
}

void ContentView::contentViewOnDisappear()
{
    disconnect(finderFilesObserver_);
    finderFilesObserver_ = {};
    ++bookmarkLook_; // a look still under way no longer applies
    if (securityScopedOutputURL_)
        setSecurityScopedOutputURL(std::nullopt);
}

// On Linux the stored bookmark is the folder's absolute path in UTF-8; it
// resolves while a folder exists there and is never stale. Whether one does
// is asked on the file thread: a drive that stops answering must not hold
// the launch. Until it answers the window shows the folder it had; a folder
// chosen meanwhile, or the window going, leaves the answer unused.
void ContentView::restoreOutputDirectoryBookmark()
{
    const std::optional<QByteArray> data = defaults_.data(outputDirectoryBookmarkKey);
    if (!data)
        return;
    const QString path = QString::fromUtf8(*data);
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        refuseOutputDirectoryBookmark(QStringLiteral("The bookmark data is not an absolute path."));
        return;
    }
    const quint64 look = ++bookmarkLook_;
    whenFinished(onFileThread([path] { return QFileInfo(path).isDir(); }), this,
        [this, look, path, stored = *data](const QFuture<bool>& found) {
            if (look != bookmarkLook_ || defaults_.data(outputDirectoryBookmarkKey) != stored)
                return;
            if (!found.result()) {
                refuseOutputDirectoryBookmark(QStringLiteral("No folder exists at ") + path);
                return;
            }
            setOutputDirectory(path);
            setSecurityScopedOutputURL(path);
            Console::line(QStringLiteral("✅ Restored security scoped access to: ") + path);
        });
}

void ContentView::refuseOutputDirectoryBookmark(const QString& failure)
{
    Console::line(QStringLiteral("⚠️ Failed to restore security bookmark: ") + failure);
    defaults_.remove(outputDirectoryBookmarkKey);
}

void ContentView::addPendingFilesTask(const QStringList& files)
{
    takeFiles(files, false);
}

void ContentView::takeFiles(const QStringList& files, bool leaveOutListed)
{
    FileIntake intake;
    intake.files = files;
    intake.leaveOutListed = leaveOutListed;
    fileIntakes_.push_back(std::move(intake));
    if (fileIntakes_.size() == 1)
        takeFileIntakeSlice();
}

// One slice of the oldest request: its supported files are appended, the
// first of them has its metadata read; the refused ones are named in one
// alert once the whole request is taken. A request of one slice is taken at
// once, as if it had no slices.
void ContentView::takeFileIntakeSlice()
{
    if (fileIntakes_.empty())
        return;
    FileIntake& intake = fileIntakes_.front();
    if (!intake.started) {
        intake.started = true;
        // The list as the request finds it: a file named twice in the same
        // request and not listed before is added twice.
        if (intake.leaveOutListed)
            intake.listed = QSet<QString>(selectedFiles_.cbegin(), selectedFiles_.cend());
    }
    const qsizetype end = std::min(intake.files.size(), intake.next + fileIntakeSlice);
    QStringList supported;
    for (qsizetype i = intake.next; i < end; ++i) {
        const QString& file = intake.files.at(i);
        if (intake.leaveOutListed && intake.listed.contains(file))
            continue;
        (isSupportedMediaFile(file) ? supported : intake.refused).append(file);
    }
    intake.next = end;
    const bool readMetadata = !supported.isEmpty() && !std::exchange(intake.metadataRead, true);
    const bool done = intake.next >= intake.files.size();
    QStringList refused;
    if (done) {
        refused = std::move(intake.refused);
        fileIntakes_.pop_front();
    }
    if (!supported.isEmpty()) {
        setSelectedFiles(selectedFiles_ + supported);
        if (readMetadata)
            readFileMetadata(supported.first());
    }
    if (!refused.isEmpty())
        showSkippedFilesAlert(refused);
    if (!fileIntakes_.empty())
        QMetaObject::invokeMethod(this, &ContentView::takeFileIntakeSlice, Qt::QueuedConnection);
}

void ContentView::onAddFilesFromFinder(const QStringList& files)
{
    // Runs as its own step on the GUI thread, so two requests in a row are
    // handled one after the other, the second seeing what the first added.
    QMetaObject::invokeMethod(
        this, [this, files] { addFinderFilesTask(files); }, Qt::QueuedConnection);
}

// Files already listed are left out, looked up in a hash of the list: a
// hand-off of 10,000 files to a list of 10,000 looks each one up once.
void ContentView::addFinderFilesTask(const QStringList& files)
{
    takeFiles(files, true);
}

void ContentView::showSkippedFilesAlert(const QStringList& files)
{
    if (files.isEmpty())
        return;
    Alert alert;
    alert.style = Alert::Style::warning;
    if (files.size() == 1) {
        alert.title = QStringLiteral("Unsupported File Type");
        alert.informativeText = QStringLiteral("The file '") + fileName(files.first())
            + QStringLiteral("' is not a supported media file.");
    } else {
        alert.title = QStringLiteral("Unsupported File Types");
        alert.informativeText
            = QStringLiteral("The following files are not supported media files and were "
                             "skipped:\n\n")
            + skippedFileNames(files);
    }
    alert.buttons = { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal, {} } };
    presentAlert(alert);
}

} // namespace Quorvane
