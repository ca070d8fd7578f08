#include "platform/foundation/LinuxMemoryPressureSource.h"

#include <QDir>
#include <QFile>

namespace platform::foundation
{

namespace
{

// Reads a small kernel file; /proc and /sys files report no size, so read to
// the end rather than trusting it.
std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromLatin1(file.readAll());
}

} // namespace

LinuxMemoryPressureSource::LinuxMemoryPressureSource(
    Clock& clock, MemoryPressureFiles files, QObject* parent)
    : MemoryPressureSource(parent)
    , clock_(clock)
    , files_(std::move(files))
{
}

bool LinuxMemoryPressureSource::hasPressureInformation() const
{
    return readStallAverage().has_value()
        || !readLimitEventCounts(findMemoryEventsFiles()).isEmpty();
}

void LinuxMemoryPressureSource::start()
{
    if (isRunning())
        return;
    // A stall that is already high when watching starts counts as a rise;
    // limit events count only from now on.
    stalled_ = false;
    eventsFiles_ = findMemoryEventsFiles();
    limitEventCounts_ = readLimitEventCounts(eventsFiles_);
    timer_ = clock_.schedule(pollIntervalSeconds, true, [this] { poll(); });
}

void LinuxMemoryPressureSource::stop()
{
    timer_.cancel();
}

void LinuxMemoryPressureSource::poll()
{
    bool pressure = false;

    const std::optional<double> stall = readStallAverage();
    const bool stalled = stall && *stall > stallThresholdPercent;
    pressure |= stalled && !stalled_;
    stalled_ = stalled;

    if (eventsFiles_.isEmpty())
        eventsFiles_ = findMemoryEventsFiles(); // the cgroup may be set up after start
    const QHash<QString, quint64> counts = readLimitEventCounts(eventsFiles_);
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const auto previous = limitEventCounts_.constFind(it.key());
        pressure |= previous != limitEventCounts_.constEnd() && it.value() > previous.value();
    }
    limitEventCounts_ = counts;

    if (pressure)
        emit pressureDetected();
}

// "some avg10=12.34 avg60=... avg300=... total=..."
std::optional<double> LinuxMemoryPressureSource::readStallAverage() const
{
    const std::optional<QString> text = readText(files_.pressureFile);
    if (!text)
        return std::nullopt;
    for (const QString& line : text->split(u'\n')) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.value(0) != QLatin1String("some"))
            continue;
        for (const QString& field : fields) {
            if (!field.startsWith(QLatin1String("avg10=")))
                continue;
            bool ok = false;
            const double value = field.mid(6).toDouble(&ok);
            return ok ? std::optional<double>(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The memory.events of this process's cgroup v2 and of every ancestor, since a
// limit set higher up constrains this process just as well.
QStringList LinuxMemoryPressureSource::findMemoryEventsFiles() const
{
    const std::optional<QString> membership = readText(files_.cgroupMembershipFile);
    if (!membership)
        return {};
    QString cgroupPath;
    for (const QString& line : membership->split(u'\n')) {
        if (line.startsWith(QLatin1String("0::"))) {
            cgroupPath = line.mid(3).trimmed();
            break;
        }
    }
    if (!cgroupPath.startsWith(u'/'))
        return {};

    const QStringList roots { files_.cgroupRoot, files_.cgroupRoot + QStringLiteral("/unified") };
    for (const QString& root : roots) {
        QStringList found;
        QString path = QDir::cleanPath(cgroupPath);
        for (;;) {
            const QString events = QDir::cleanPath(root + path + QStringLiteral("/memory.events"));
            if (QFile::exists(events))
                found.append(events);
            if (path == QLatin1String("/"))
                break;
            path = QDir::cleanPath(path + QStringLiteral("/.."));
        }
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Per memory.events file, "high" + "max": how often the cgroup was throttled
// at or hit its limit.
QHash<QString, quint64> LinuxMemoryPressureSource::readLimitEventCounts(
    const QStringList& eventsFiles)
{
    QHash<QString, quint64> counts;
    for (const QString& path : eventsFiles) {
        const std::optional<QString> text = readText(path);
        if (!text)
            continue;
        quint64 total = 0;
        for (const QString& line : text->split(u'\n')) {
            const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
            if (fields.size() == 2
                && (fields[0] == QLatin1String("high") || fields[0] == QLatin1String("max")))
                total += fields[1].toULongLong();
        }
        counts.insert(path, total);
    }
    return counts;
}

} // namespace platform::foundation
