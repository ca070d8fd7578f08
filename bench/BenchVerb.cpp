/*
 * Holds the registry of verbs and the helpers the verbs share: option parsing, memory figures read
 * from the process status file and the allocator's report, a stopwatch, and a wait on a future
 * that keeps this thread's event loop turning. Each static BenchVerb object adds its entry to the
 * map that verbs() returns, and the map is built on its first use. Most helpers return 0 instead
 * of failing when a figure cannot be read.
 */
#include "BenchVerb.h"

#include "platform/foundation/FreedMemory.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>

#include <chrono>
#include <cstdio>

namespace bench
{

std::map<QString, RegisteredVerb>& verbs()
{
    // A function-local static is built on its first call, so BenchVerb objects made during static
    // initialization in other files find the map ready, whatever order those files initialize in.
    static std::map<QString, RegisteredVerb> all;
    return all;
}

BenchVerb::BenchVerb(const QString& name, const QString& usage, VerbFunction run, bool widgets)
{
    // Registering a name a second time replaces the earlier entry.
    verbs()[name] = RegisteredVerb { usage, std::move(run), widgets };
}

Options::Options(const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.startsWith(QLatin1String("--"))) {
            // A flag ("--overwrite", "--passthrough") is followed by the next
            // option or by nothing; a value may be negative ("--lufs -23").
            const QString name = arg.mid(2);
            // For the arguments "DIR --repeat 3 --in-place", DIR becomes positional, repeat is set
            // to "3" and in-place is set to an empty string.
            const bool hasValue
                = i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"));
            // The ++i consumes the value so the loop does not read it again as positional; a
            // repeated option keeps its last value.
            values_[name] = hasValue ? args[++i] : QString();
        } else {
            positional_.append(arg);
        }
    }
}

// Returns nullopt only when the option is absent, and an empty string for a flag given without a
// value.
std::optional<QString> Options::value(const QString& name) const
{
    auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

QString Options::value(const QString& name, const QString& fallback) const
{
    // The fallback applies only when the option is absent, so "--crf" given alone yields an empty
    // string, not the fallback.
    return value(name).value_or(fallback);
}

namespace
{
// For the line "VmHWM:  123456 kB", the text after the field trims to "123456 kB", its first word
// is 123456, and 123456 / 1024 gives about 120.6 MiB. The result is 0 if the file cannot be opened
// or the field is missing.
double statusFieldMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            const QByteArray kb = line.mid(int(qstrlen(field))).trimmed().split(' ').value(0);
            return kb.toDouble() / 1024.0;
        }
    }
    return 0;
}
} // namespace

double peakRssMb()
{
    return statusFieldMb("VmHWM:");
}

double residentMb()
{
    return statusFieldMb("VmRSS:");
}

double anonymousResidentMb()
{
    return statusFieldMb("RssAnon:");
}

double freeHeapMb()
{
    // malloc_info covers every arena; its last "fast" and "rest" totals are
    // the whole process's free chunks, kept by the allocator.
    const std::string report = platform::foundation::FreedMemory::allocatorReport();
    const QByteArray xml(report.data(), qsizetype(report.size()));
    double bytes = 0;
    for (const char* kind : { "<total type=\"fast\"", "<total type=\"rest\"" }) {
        const qsizetype at = xml.lastIndexOf(kind);
        const qsizetype size = at < 0 ? -1 : xml.indexOf("size=\"", at);
        if (size >= 0)
            bytes += xml.mid(size + 6, xml.indexOf('"', size + 6) - size - 6).toDouble();
    }
    return bytes / (1024.0 * 1024.0);
}

namespace
{
long long nowNs()
{
    // The steady clock cannot jump backwards, so wall-clock changes do not distort the measured
    // seconds.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

Stopwatch::Stopwatch()
    : startNs_(nowNs())
{
}

double Stopwatch::seconds() const
{
    return static_cast<double>(nowNs() - startNs_) / 1e9;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "error: %s\n", qUtf8Printable(message));
    // Returning 1 lets a verb write return fail(...) as its exit code.
    return 1;
}

void runUntilFinished(const QFuture<void>& future)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    // The connection is made before setFuture so that a finish reported as soon as watching starts
    // still reaches the loop.
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    // The loop is skipped when the work has already ended.
    if (!future.isFinished())
        loop.exec();
}

} // namespace bench
