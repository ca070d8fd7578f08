// quorvane-bench progress-bookkeeping [--files 10,10000] [--converted N] [--ticks N]
// What the batch bookkeeping costs the window's thread per event, with a
// short and a long list: for each file count, starts a batch of that many
// files (with their sizes), converts the first N files (20 by default) with
// the given number of progress values each (200 by default) and a
// completion, and prints the mean time of one progress value and of one
// finished file, through BatchProgressManager and the list model of the
// batch progress view that follows it, without a screen.

#include "BenchVerb.h"

#include "Quorvane/core/BatchProgressManager.h"
#include "Quorvane/progress/FileProgressListModel.h"

#include <QLoggingCategory>

#include <cstdio>

namespace
{

using ConversionEngine::ConversionPhase;
using Quorvane::BatchProgressManager;
using Quorvane::FileProgressListModel;

struct Figures {
    double tickUs = 0;
    double finishUs = 0;
};

Figures measure(int fileCount, int converted, int ticks)
{
    BatchProgressManager manager;
    FileProgressListModel model(manager);

    QStringList files;
    QHash<QString, int64_t> sizes;
    for (int i = 0; i < fileCount; ++i) {
        const QString file = QStringLiteral("/music/take %1.wav").arg(i);
        files.append(file);
        sizes.insert(file, 40'000'000 + i);
    }
    manager.startBatch(files);
    manager.updateInputSizes(sizes);

    double tickSeconds = 0;
    double finishSeconds = 0;
    converted = std::min(converted, fileCount);
    for (int i = 0; i < converted; ++i) {
        const QString& file = files[i];
        const bench::Stopwatch progress;
        for (int t = 1; t <= ticks; ++t)
            manager.updateFileProgress(
                file, double(t) / (ticks + 1), ConversionPhase::processingVideo);
        tickSeconds += progress.seconds();
        const bench::Stopwatch finish;
        manager.completeFile(file, file + QStringLiteral(".m4a"), int64_t { 4'000'000 });
        finishSeconds += finish.seconds();
    }
    manager.completeBatch();
    if (model.rowCount() != fileCount)
        std::fprintf(stderr, "warning: the model lists %d rows\n", model.rowCount());
    return { tickSeconds * 1e6 / (double(converted) * ticks), finishSeconds * 1e6 / converted };
}

int progressBookkeeping(const QStringList& args)
{
    const bench::Options options(args);
    const int converted = options.value(QStringLiteral("converted"), QStringLiteral("20")).toInt();
    const int ticks = options.value(QStringLiteral("ticks"), QStringLiteral("200")).toInt();
    if (converted < 1 || ticks < 1)
        return bench::fail(QStringLiteral("--converted and --ticks take a positive count"));
    // The bookkeeping logs a line per finished file, its memory manager one
    // when made: not what is measured.
    QLoggingCategory::setFilterRules(
        QStringLiteral("quorvane.BatchProgress.info=false\nquorvane.MemoryManager.info=false"));
    for (const QString& count :
        options.value(QStringLiteral("files"), QStringLiteral("10,10000")).split(u',')) {
        const int fileCount = count.toInt();
        if (fileCount < 1)
            return bench::fail(QStringLiteral("--files takes positive counts"));
        const Figures figures = measure(fileCount, converted, ticks);
        std::printf("files=%d converted=%d ticks_per_file=%d tick_us=%.2f finish_us=%.2f\n",
            fileCount, std::min(converted, fileCount), ticks, figures.tickUs, figures.finishUs);
    }
    return 0;
}

const bench::BenchVerb verb(QStringLiteral("progress-bookkeeping"),
    QStringLiteral("[--files 10,10000] [--converted N] [--ticks N]"), progressBookkeeping);

} // namespace
