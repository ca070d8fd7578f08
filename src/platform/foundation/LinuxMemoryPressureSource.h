#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/MemoryPressureSource.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::foundation
{

// Where the kernel tells about memory pressure; tests point these at files of
// their own.
struct MemoryPressureFiles {
    // Pressure-stall information of the whole system.
    QString pressureFile = QStringLiteral("/proc/pressure/memory");
    // This process's cgroup membership ("0::/path" for cgroup v2).
    QString cgroupMembershipFile = QStringLiteral("/proc/self/cgroup");
    // Where cgroup v2 is mounted: here, or below "unified" on hybrid systems.
    QString cgroupRoot = QStringLiteral("/sys/fs/cgroup");
};

// Polls the kernel's memory-pressure information once a second on a clock.
// Pressure is signalled when the share of time some task stalled on memory
// over the last ten seconds ("some avg10") rises above 10 %, once per rise,
// and whenever the "high" or "max" counter of memory.events grows in this
// process's cgroup or one of its ancestors (a limit there was reached).
class LinuxMemoryPressureSource final : public MemoryPressureSource
{
    Q_OBJECT
public:
    static constexpr double stallThresholdPercent = 10.0;
    static constexpr double pollIntervalSeconds = 1.0;

    explicit LinuxMemoryPressureSource(
        Clock& clock, MemoryPressureFiles files = {}, QObject* parent = nullptr);

    void start() override;
    void stop() override;
    bool isRunning() const { return timer_.isActive(); }

    // Whether either kind of information can be read at all.
    bool hasPressureInformation() const;

private:
    void poll();
    std::optional<double> readStallAverage() const;
    QStringList findMemoryEventsFiles() const;
    static QHash<QString, quint64> readLimitEventCounts(const QStringList& eventsFiles);

    Clock& clock_;
    MemoryPressureFiles files_;
    TimerHandle timer_;
    bool stalled_ = false;
    QStringList eventsFiles_;
    QHash<QString, quint64> limitEventCounts_;
};

} // namespace platform::foundation
