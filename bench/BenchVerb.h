#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// quorvane-bench is a set of verbs; each lives in a file of its own and
// registers itself with a static BenchVerb object.
namespace bench
{

using VerbFunction = std::function<int(const QStringList& args)>;

struct BenchVerb {
    // A verb that shows widgets (`widgets`) runs under a QApplication, on the
    // offscreen platform unless QT_QPA_PLATFORM names another.
    BenchVerb(const QString& name, const QString& usage, VerbFunction run, bool widgets = false);
};

struct RegisteredVerb {
    QString usage;
    VerbFunction run;
    bool widgets = false;
};
std::map<QString, RegisteredVerb>& verbs();

// "--name value" options after the positional arguments.
class Options
{
public:
    explicit Options(const QStringList& args);
    QStringList positional() const { return positional_; }
    std::optional<QString> value(const QString& name) const;
    QString value(const QString& name, const QString& fallback) const;
    bool has(const QString& name) const { return values_.count(name) > 0; }

private:
    QStringList positional_;
    std::map<QString, QString> values_;
};

// Peak resident memory of this process in MiB (VmHWM).
double peakRssMb();
// Resident memory now, in MiB (VmRSS).
double residentMb();
// The part of it that is not file-backed (heap, stacks: RssAnon), in MiB.
// Code pages of libraries first used by a conversion count in VmRSS only.
double anonymousResidentMb();
// Heap the allocator holds as free chunks (all arenas), in MiB; 0 where unknown.
double freeHeapMb();

// Seconds of wall time since the stopwatch was made.
class Stopwatch
{
public:
    Stopwatch();
    double seconds() const;

private:
    long long startNs_;
};

// Runs the event loop until `future` has finished, as the window waits for
// a conversion: its work posts to this thread while it runs.
void runUntilFinished(const QFuture<void>& future);

// Prints "error: …" to stderr and returns the exit code 1.
int fail(const QString& message);

} // namespace bench
