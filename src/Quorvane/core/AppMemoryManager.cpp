/*
 * Polls the process's resident size on a repeating clock timer, publishes it in mebibytes with a
 * high-pressure flag, and asks the converters through the notification hub to release memory while
 * the flag is set. Each check also runs a periodic clean-up pass once the clean-up interval has
 * passed since the last one; that pass posts only while pressure is high.
 */
#include "Quorvane/core/AppMemoryManager.h"

#include "platform/foundation/Logging.h"
#include "platform/foundation/NotificationHub.h"

namespace Quorvane
{

using platform::foundation::Clock;
using platform::foundation::NotificationHub;
using platform::foundation::ResidentMemoryReader;

AppMemoryManager::AppMemoryManager(
    Clock& clock, ResidentMemoryReader residentMemory, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , readResidentMemory_(
          residentMemory ? std::move(residentMemory) : platform::foundation::residentMemoryBytes)
    , lastCleanupTime_(clock_.now())
{
    memoryMonitorTimer_ = clock_.schedule(checkInterval, true, [this] { handleMemoryTimer(); });
    qCInfo(lcAppMemoryManager, "AppMemoryManager initialized");
}

AppMemoryManager::~AppMemoryManager() = default;

void AppMemoryManager::handleMemoryTimer()
{
    checkMemoryUsage();
}

void AppMemoryManager::checkMemoryUsage()
{
    const uint64_t residentBytes = readResidentMemory_();
    // No running process has a resident size of 0: the reader could not read it.
    if (residentBytes > 0) {
        // 1048576 bytes make one mebibyte: 1,610,612,736 bytes read as 1536.0 MB, above the 1024
        // threshold.
        const double megabytes = static_cast<double>(residentBytes) / 1048576.0;
        setMemoryUsageMB(megabytes);
        if (megabytes > highMemoryThresholdMB) {
            setMemoryPressureHigh(true);
            qCCritical(lcAppMemoryManager, "High memory usage detected: %sMB",
                qUtf8Printable(QString::asprintf("%.1f", megabytes)));
            // Pressure is set before the clean-up, which posts only while it is high.
            performMemoryCleanup();
        } else {
            setMemoryPressureHigh(false);
        }
    }

    const QDateTime now = clock_.now();
    // Elapsed milliseconds become seconds: 301,000 ms since the last periodic pass gives 301 s,
    // over 300, so a pass runs and the time resets.
    if (static_cast<double>(lastCleanupTime_.msecsTo(now)) / 1000.0 > cleanupInterval) {
        performMemoryCleanup();
        lastCleanupTime_ = now;
    }
}

void AppMemoryManager::performMemoryCleanup()
{
    qCInfo(lcAppMemoryManager, "Performing memory cleanup");
    // Nothing is held here that could be freed; the pass tells the memory
    // holders (the converters) to let go of what they can.
    if (isMemoryPressureHigh_)
        NotificationHub::instance().postMemoryPressureDetected();
}

void AppMemoryManager::setMemoryPressureHigh(bool high)
{
    if (isMemoryPressureHigh_ == high)
        return;
    isMemoryPressureHigh_ = high;
    emit isMemoryPressureHighChanged(high);
}

void AppMemoryManager::setMemoryUsageMB(double megabytes)
{
    if (memoryUsageMB_ == megabytes)
        return;
    memoryUsageMB_ = megabytes;
    emit memoryUsageMBChanged(megabytes);
}

} // namespace Quorvane
