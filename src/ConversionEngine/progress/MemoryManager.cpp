/*
 * Keeps a FIFO pool of reusable sample buffers and a set of active buffer addresses, and derives
 * memory figures from their counts. All these figures sit behind one mutex, so worker threads can
 * acquire, track and release buffers while the GUI-thread monitor timer and pressure source update
 * the same state. Each mutating path snapshots the published figures before and after its change
 * while holding the lock, then releases the lock and calls emitChanges. That way signals fire only
 * for values that moved and never with the mutex held. The constructor starts monitoring and
 * cleanup ends it.
 */
#include "ConversionEngine/progress/MemoryManager.h"

#include "platform/foundation/Logging.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace ConversionEngine
{

using platform::foundation::Clock;
using platform::foundation::MemoryPressureSource;

// clock_ must be initialised before pressureSource_, because the default source is created from
// it. Member declaration order in the class guarantees this.
MemoryManager::MemoryManager(
    int maxBufferPoolSize, int maxActiveBuffers, Environment environment, QObject* parent)
    : QObject(parent)
    , maxBufferPoolSize_(maxBufferPoolSize)
    , maxActiveBuffers_(maxActiveBuffers)
    , clock_(environment.clock ? *environment.clock : Clock::system())
    , pressureSource_(environment.pressureSource ? std::move(environment.pressureSource)
                                                 : MemoryPressureSource::createSystem(clock_))
    , readResidentMemory_(environment.residentMemory ? std::move(environment.residentMemory)
                                                     : platform::foundation::residentMemoryBytes)
{
    // Monitoring starts on the constructing thread, so the timer and the pressure connection
    // belong to that thread.
    startMonitoring();
    qCInfo(lcMemoryManager, "MemoryManager initialized with pool size: %ld",
        static_cast<long>(maxBufferPoolSize_));
}

MemoryManager::~MemoryManager() = default;

// ---- Published figures -------------------------------------------------------------

qint64 MemoryManager::memoryUsage() const
{
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

qint64 MemoryManager::peakMemoryUsage() const
{
    std::lock_guard lock(mutex_);
    return peakMemoryUsage_;
}

int MemoryManager::bufferPoolSize() const
{
    std::lock_guard lock(mutex_);
    return bufferPoolSize_;
}

bool MemoryManager::isMemoryPressureHigh() const
{
    std::lock_guard lock(mutex_);
    return isMemoryPressureHigh_;
}

qint64 MemoryManager::residentMemory() const
{
    std::lock_guard lock(mutex_);
    return residentMemory_;
}

// ---- Buffers ---------------------------------------------------------------------------

SharedSampleBuffer MemoryManager::acquireBuffer()
{
    SharedSampleBuffer buffer;
    bool exhausted = false;
    // Snapshots are filled only when a buffer is taken; otherwise no signals are emitted.
    Published before {};
    Published after {};
    {
        std::lock_guard lock(mutex_);
        // This method never creates a buffer. An empty pool returns null, and "exhausted" only
        // chooses whether to log.
        if (bufferPool_.empty()) {
            exhausted = static_cast<int>(activeBuffers_.size()) >= maxActiveBuffers_;
        } else {
            before = publishedLocked();
            // The front holds the oldest buffer, because releaseBuffer appends at the back.
            buffer = std::move(bufferPool_.front());
            bufferPool_.pop_front();
            // Moving a buffer from pool to active keeps the total count. For example, pool 3 and
            // active 2 stay at 5 × 4096 = 20480 bytes, and only bufferPoolSize drops from 3 to 2.
            activeBuffers_.insert(buffer.get());
            updateMemoryStatsLocked();
            after = publishedLocked();
        }
    }
    if (exhausted)
        qCCritical(lcMemoryManager, "Buffer pool exhausted and active buffer limit reached");
    if (buffer)
        emitChanges(before, after);
    return buffer;
}

void MemoryManager::trackBuffer(const SharedSampleBuffer& buffer)
{
    if (!buffer)
        return;
    Published before;
    Published after;
    {
        std::lock_guard lock(mutex_);
        before = publishedLocked();
        // A set keyed by address means tracking the same buffer twice counts it once and adds 4096
        // bytes only the first time.
        activeBuffers_.insert(buffer.get());
        updateMemoryStatsLocked();
        after = publishedLocked();
    }
    emitChanges(before, after);
}

void MemoryManager::releaseBuffer(const SharedSampleBuffer& buffer)
{
    if (!buffer)
        return;
    Published before;
    Published after;
    {
        std::lock_guard lock(mutex_);
        before = publishedLocked();
        // Erasing an untracked buffer does nothing. When the pool is at maxBufferPoolSize_, the
        // buffer is not kept, and usage drops by 4096 bytes.
        activeBuffers_.erase(buffer.get());
        if (static_cast<int>(bufferPool_.size()) < maxBufferPoolSize_)
            bufferPool_.push_back(buffer);
        updateMemoryStatsLocked();
        after = publishedLocked();
    }
    emitChanges(before, after);
}

void MemoryManager::cleanup()
{
    Published before;
    Published after;
    {
        std::lock_guard lock(mutex_);
        before = publishedLocked();
        bufferPool_.clear();
        activeBuffers_.clear();
        memoryUsage_ = 0;
        bufferPoolSize_ = 0;
        after = publishedLocked();
    }
    // stopMonitoring is called after the lock is released, because from a worker thread it only
    // queues itself to the object's thread.
    stopMonitoring();
    emitChanges(before, after);
    qCInfo(lcMemoryManager, "MemoryManager cleanup completed");
}

MemoryStats MemoryManager::getMemoryStats() const
{
    std::lock_guard lock(mutex_);
    return MemoryStats { memoryUsage_, peakMemoryUsage_, static_cast<int>(bufferPool_.size()),
        static_cast<int>(activeBuffers_.size()), isMemoryPressureHigh_ };
}

bool MemoryManager::shouldThrottleProcessing() const
{
    std::lock_guard lock(mutex_);
    // At the 4096-byte estimate, usage exceeds 1 GiB only beyond 262144 counted buffers. In
    // practice the pressure flag usually decides.
    return isMemoryPressureHigh_ || memoryUsage_ > memoryPressureThreshold;
}

// ---- Monitoring (GUI thread) -----------------------------------------------------------

void MemoryManager::startMonitoring()
{
    // The receiver context is this object, so a signal emitted from another thread is queued to
    // handleMemoryPressure on this object's thread.
    connect(pressureSource_.get(), &MemoryPressureSource::pressureDetected, this,
        &MemoryManager::handleMemoryPressure);
    pressureSource_->start();
    monitorTimer_ = clock_.schedule(monitorInterval, true, [this] { memoryMonitorTick(); });
}

void MemoryManager::stopMonitoring()
{
    // The queued hop makes the timer cancel and the disconnect happen on the object's own thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { stopMonitoring(); }, Qt::QueuedConnection);
        return;
    }
    monitorTimer_.cancel();
    pressureSource_->stop();
    disconnect(pressureSource_.get(), nullptr, this, nullptr);
}

void MemoryManager::memoryMonitorTick()
{
    // The resident memory is read before taking the lock, so a slow read does not block workers.
    const auto resident = static_cast<qint64>(readResidentMemory_());
    Published before;
    Published after;
    bool residentChanged = false;
    {
        std::lock_guard lock(mutex_);
        before = publishedLocked();
        // Recomputing here also applies the usage drop that handleMemoryPressure left for later.
        updateMemoryStatsLocked();
        after = publishedLocked();
        residentChanged = residentMemory_ != resident;
        residentMemory_ = resident;
    }
    emitChanges(before, after);
    if (residentChanged)
        emit residentMemoryChanged(resident);
}

void MemoryManager::handleMemoryPressure()
{
    Published before;
    Published after;
    long removed = 0;
    {
        std::lock_guard lock(mutex_);
        before = publishedLocked();
        isMemoryPressureHigh_ = true;
        // The count is taken before clearing, only for the log line below.
        removed = static_cast<long>(bufferPool_.size());
        bufferPool_.clear();
        // The usage estimate follows at the next statistics update.
        bufferPoolSize_ = 0;
        after = publishedLocked();
    }
    qCCritical(lcMemoryManager, "Memory pressure detected - cleaning up buffers");
    emitChanges(before, after);
    qCInfo(lcMemoryManager, "Removed %ld buffers from pool due to memory pressure", removed);

    // Each event lowers the flag five seconds after itself, so with several
    // events the earliest pending reset lowers it.
    std::erase_if(pressureResets_, [](const auto& handle) { return !handle.isActive(); });
    // For example, events at t=0 and t=3 lower the flag at t=5. The t=8 reset then finds it
    // already false and emits nothing. Handles that have already fired are pruned just above.
    pressureResets_.push_back(clock_.schedule(pressureFlagDuration, false, [this] {
        Published before;
        Published after;
        {
            std::lock_guard lock(mutex_);
            before = publishedLocked();
            isMemoryPressureHigh_ = false;
            after = publishedLocked();
        }
        emitChanges(before, after);
    }));
}

// ---- Figures -----------------------------------------------------------------------------

MemoryManager::Published MemoryManager::publishedLocked() const
{
    return Published { memoryUsage_, peakMemoryUsage_, bufferPoolSize_, isMemoryPressureHigh_ };
}

void MemoryManager::updateMemoryStatsLocked()
{
    // Both pooled and active buffers count. For example, 4 pooled and 3 active give 7 × 4096 =
    // 28672 bytes. The peak only ever rises here.
    const auto count = static_cast<int64_t>(bufferPool_.size() + activeBuffers_.size());
    memoryUsage_ = count * estimatedBytesPerBuffer;
    peakMemoryUsage_ = std::max(peakMemoryUsage_, memoryUsage_);
    bufferPoolSize_ = static_cast<int>(bufferPool_.size());
}

// This is always called after the lock is released, so the signals are emitted on the calling
// thread.
void MemoryManager::emitChanges(const Published& before, const Published& after)
{
    if (before.memoryUsage != after.memoryUsage)
        emit memoryUsageChanged(after.memoryUsage);
    if (before.peakMemoryUsage != after.peakMemoryUsage)
        emit peakMemoryUsageChanged(after.peakMemoryUsage);
    if (before.bufferPoolSize != after.bufferPoolSize)
        emit bufferPoolSizeChanged(after.bufferPoolSize);
    if (before.isMemoryPressureHigh != after.isMemoryPressureHigh)
        emit isMemoryPressureHighChanged(after.isMemoryPressureHigh);
}

} // namespace ConversionEngine
