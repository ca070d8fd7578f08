#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/ResidentMemory.h"

#include <QDateTime>
#include <QObject>

namespace Quorvane
{

// Watches the resident memory of the whole process. Every 30 s it reads the
// resident size; above 1024 MB it raises `isMemoryPressureHigh`, logs it and
// runs a clean-up pass, which announces "memoryPressureDetected" through the
// notification hub. Independently, a check more than 300 s after the last
// periodic clean-up runs one more (which announces again while the memory is
// high). A reading of 0 bytes means the size could not be read: the check
// then changes nothing, but the periodic clean-up still keeps its schedule.
//
// Made once at start-up and kept for the life of the process; its timer runs
// on the thread that made it (the GUI thread).
class AppMemoryManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool isMemoryPressureHigh READ isMemoryPressureHigh NOTIFY isMemoryPressureHighChanged)
    Q_PROPERTY(double memoryUsageMB READ memoryUsageMB NOTIFY memoryUsageMBChanged)

public:
    static constexpr double checkInterval = 30.0; // seconds
    static constexpr double cleanupInterval = 300.0; // seconds
    static constexpr double highMemoryThresholdMB = 1024.0; // mebibytes

    // Reads resident memory through `residentMemory` (the process's own from
    // /proc when empty).
    explicit AppMemoryManager(
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        platform::foundation::ResidentMemoryReader residentMemory = {}, QObject* parent = nullptr);
    ~AppMemoryManager() override;

    // Whether the last successful check saw more than 1024 MB.
    bool isMemoryPressureHigh() const { return isMemoryPressureHigh_; }
    // The resident size at the last successful check, in mebibytes.
    double memoryUsageMB() const { return memoryUsageMB_; }
    // Creation time, then the time of the last periodic clean-up.
    QDateTime lastCleanupTime() const { return lastCleanupTime_; }

signals:
    void isMemoryPressureHighChanged(bool isMemoryPressureHigh);
    void memoryUsageMBChanged(double memoryUsageMB);

private:
    void handleMemoryTimer();
    void checkMemoryUsage();
    void performMemoryCleanup();

    void setMemoryPressureHigh(bool high);
    void setMemoryUsageMB(double megabytes);

    platform::foundation::Clock& clock_;
    platform::foundation::ResidentMemoryReader readResidentMemory_;

    bool isMemoryPressureHigh_ = false;
    double memoryUsageMB_ = 0;
    platform::foundation::TimerHandle memoryMonitorTimer_;
    QDateTime lastCleanupTime_;
};

} // namespace Quorvane
