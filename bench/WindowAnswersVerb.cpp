// quorvane-bench window-answers [--files 10000] [--deletions 20] [--dir FOLDER]
// How long the main window keeps its thread from its events, with a long
// list: writes that many short WAVs, lists them in the real main window
// (shown on the offscreen platform unless QT_QPA_PLATFORM names another),
// deletes rows one by one with the Delete key in the file list, then
// presses Convert (WAV into an output folder, overwriting on) and stops the
// batch. A 5 ms timer ticks on the window's thread throughout; for each
// action the longest gap between two ticks in the second after it is the
// window's answer time. Prints the median and the longest answer to a
// deletion and the answer to Convert.

#include "BenchVerb.h"
#include "ShortWav.h"

#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/core/PresetStore.h"
#include "Quorvane/mainwindow/AlertPresenter.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/FileListView.h"
#include "Quorvane/shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

using namespace Quorvane;

// Alerts are counted, never shown: a message box would wait for a person.
class CountingAlerts : public AlertPresenter
{
public:
    void present(const Alert&) override { ++count; }
    int count = 0;
};

// The longest time the thread went without a tick of a 5 ms timer.
class StallProbe
{
public:
    StallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout,
            [this] { longestMs_ = std::max(longestMs_, sinceTick_.restart()); });
        sinceTick_.start();
        timer_.start(5);
    }
    // Restarts the measurement: the gap that ends next counts from now.
    void reset()
    {
        sinceTick_.restart();
        longestMs_ = 0;
    }
    qint64 longestMs() const { return longestMs_; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestMs_ = 0;
};

void runEventsFor(int milliseconds)
{
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    wait.exec();
}

// The window's answer to `action`: the longest stall from just before it
// until a second after.
qint64 answerTo(StallProbe& probe, const std::function<void()>& action)
{
    runEventsFor(20);
    probe.reset();
    action();
    runEventsFor(1000);
    return probe.longestMs();
}

int windowAnswers(const QStringList& args)
{
    const bench::Options options(args);
    const int fileCount = options.value(QStringLiteral("files"), QStringLiteral("10000")).toInt();
    const int deletions = options.value(QStringLiteral("deletions"), QStringLiteral("20")).toInt();
    if (fileCount < deletions + 1 || deletions < 1)
        return bench::fail(QStringLiteral("--files must exceed --deletions, which is positive"));
    // The window's settings and presets stay apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneBench"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneBench"));
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.*.info=false"));

    const bench::ShortWavFolder folder(
        options.value(QStringLiteral("dir"), QDir::tempPath()), fileCount);
    if (!folder.failure().isEmpty())
        return bench::fail(folder.failure());
    const QDir root = folder.root();
    const QStringList files = folder.files();

    // The console's lines go nowhere: they would drown the figures.
    std::fflush(stdout);
    const int figures = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDOUT_FILENO);
    ::close(nowhere);

    PresetStore presets;
    CountingAlerts alerts;
    MainWindow window(presets, nullptr, &alerts);
    ContentView& model = window.model();
    model.setSelectedFiles(files);
    window.show();
    StallProbe probe;
    runEventsFor(2000); // the rows are drawn and their sizes read
    // After the window has appeared, which applies the last preset.
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    model.setOutputDirectory(root.filePath(QStringLiteral("out")));
    model.setUseSourceDirectory(false);
    model.setOverwriteExisting(true);
    runEventsFor(200);

    auto* list = window.findChild<FileListView*>();
    auto* convert = window.findChild<QPushButton*>(QStringLiteral("convertButton"));
    if (!list || !convert)
        return bench::fail(QStringLiteral("the window has no file list or Convert button"));

    QList<qint64> deletionAnswers;
    for (int i = 0; i < deletions; ++i) {
        deletionAnswers.append(answerTo(probe, [&] {
            list->setFocus();
            list->setCurrentIndex(list->model()->index(list->model()->rowCount() / 2, 0));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &release);
        }));
    }
    const int listed = int(model.selectedFiles().size());

    const qint64 convertAnswer = answerTo(probe, [&] { convert->click(); });
    const bool started = model.mediaConverter().isBatchRunning();
    model.stopConversion();
    for (int i = 0; i < 600 && model.mediaConverter().isBatchRunning(); ++i)
        runEventsFor(100);

    std::fflush(stdout);
    ::dup2(figures, STDOUT_FILENO);
    ::close(figures);
    std::sort(deletionAnswers.begin(), deletionAnswers.end());
    std::printf("files=%d deletions=%d listed_after=%d delete_median_ms=%lld delete_max_ms=%lld "
                "convert_ms=%lld batch_started=%s alerts=%d\n",
        fileCount, deletions, listed, static_cast<long long>(deletionAnswers[deletions / 2]),
        static_cast<long long>(deletionAnswers.last()), static_cast<long long>(convertAnswer),
        started ? "yes" : "no", alerts.count);
    return 0;
}

const bench::BenchVerb verb(QStringLiteral("window-answers"),
    QStringLiteral("[--files 10000] [--deletions 20] [--dir FOLDER]"), windowAnswers, true);

} // namespace
