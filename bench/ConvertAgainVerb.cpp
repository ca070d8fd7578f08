// quorvane-bench convert-again [--files 200,4000] [--dir FOLDER] [--in-place]
// What a file costs a batch converted a first time and then again over its
// own outputs (overwriting on), with a short and a long list: for each file
// count, writes that many short WAVs (50 ms, 48 kHz mono), converts them
// into WAV through MediaConverter.convertFiles as the main window does,
// twice, and prints for each pass the wall time per file and the program's
// own looks at the disk per file (stat, lstat, statx and realpath through its
// file-system calls, on every thread). --in-place writes each output over
// its own input instead of into an output folder. The files go to a
// temporary folder, or below FOLDER.

#include "BenchVerb.h"
#include "ShortWav.h"

#include "Quorvane/core/MediaConverter.h"
#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QLoggingCategory>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

using namespace Quorvane;
using platform::foundation::FileSystemCalls;

// The real calls, counting the looks.
class CountingCalls : public FileSystemCalls
{
public:
    int stat(const QString& path, struct stat& info) override
    {
        ++looks;
        return FileSystemCalls::stat(path, info);
    }
    int lstat(const QString& path, struct stat& info) override
    {
        ++looks;
        return FileSystemCalls::lstat(path, info);
    }
    int statx(const QString& path, struct statx& info) override
    {
        ++looks;
        return FileSystemCalls::statx(path, info);
    }
    QString canonicalPath(const QString& path) override
    {
        ++looks;
        return FileSystemCalls::canonicalPath(path);
    }

    std::atomic<long long> looks { 0 };
};

struct Pass {
    double msPerFile = 0;
    double looksPerFile = 0;
};

// Writes the console's lines per file to nowhere while it lives: they would
// drown the figures.
class QuietConsole
{
public:
    QuietConsole()
        : saved_(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, STDOUT_FILENO);
        ::close(nowhere);
    }
    ~QuietConsole()
    {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

std::optional<Pass> convert(MediaConverter& converter, CountingCalls& calls,
    const QStringList& files, const QString& outputFolder, bool inPlace, QString& failure)
{
    ConversionSettings settings;
    settings.outputFormat = OutputFormat::audio(AudioFormat::wav);
    settings.audioSettings.codec = AudioCodec::pcm;
    settings.audioSettings.sampleRate = SampleRate::rate48000;
    settings.audioSettings.bitDepth = BitDepth::depth16;
    FileOptions options;
    options.overwriteExisting = true;

    const long long looksBefore = calls.looks;
    const bench::Stopwatch stopwatch;
    {
        const QuietConsole quiet;
        const QFuture<void> future = converter.convertFiles(files, settings, options, outputFolder,
            {}, AudioLevelTarget::none(), inPlace,
            [&](const QString& message) { failure = message; });
        bench::runUntilFinished(future);
    }
    if (!failure.isEmpty())
        return std::nullopt;
    const double count = double(files.size());
    return Pass { stopwatch.seconds() * 1000 / count, double(calls.looks - looksBefore) / count };
}

int convertAgain(const QStringList& args)
{
    const bench::Options options(args);
    const bool inPlace = options.has(QStringLiteral("in-place"));
    // The bookkeeping logs a line per finished file: not what is measured.
    QLoggingCategory::setFilterRules(
        QStringLiteral("quorvane.BatchProgress.info=false\nquorvane.MemoryManager.info=false"));
    CountingCalls calls;
    const platform::foundation::ScopedFileSystemCalls counting(calls);

    for (const QString& count :
        options.value(QStringLiteral("files"), QStringLiteral("200,4000")).split(u',')) {
        const int fileCount = count.toInt();
        if (fileCount < 1)
            return bench::fail(QStringLiteral("--files takes positive counts"));
        const bench::ShortWavFolder folder(
            options.value(QStringLiteral("dir"), QDir::tempPath()), fileCount);
        if (!folder.failure().isEmpty())
            return bench::fail(folder.failure());
        const QDir root = folder.root();
        const QStringList files = folder.files();

        MediaConverter converter;
        for (const char* pass : { "first", "again" }) {
            QString failure;
            const auto figures = convert(
                converter, calls, files, root.filePath(QStringLiteral("out")), inPlace, failure);
            if (!figures)
                return bench::fail(failure);
            std::printf("files=%d pass=%s ms_per_file=%.2f looks_per_file=%.1f\n", fileCount, pass,
                figures->msPerFile, figures->looksPerFile);
            std::fflush(stdout);
        }
    }
    return 0;
}

const bench::BenchVerb verb(QStringLiteral("convert-again"),
    QStringLiteral("[--files 200,4000] [--dir FOLDER] [--in-place]"), convertAgain);

} // namespace
