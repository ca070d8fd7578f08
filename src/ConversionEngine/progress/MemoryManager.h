#pragma once

#include "ConversionEngine/progress/MemoryStats.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MemoryPressureSource.h"
#include "platform/foundation/ResidentMemory.h"
#include "platform/media/SampleBuffer.h"

#include <QObject>

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace ConversionEngine
{

// A sample buffer as the memory manager sees it: shared, so that the pool can
// hold it and its address can stand for its identity.
using SharedSampleBuffer = std::shared_ptr<platform::media::SampleBuffer>;

// What a MemoryManager runs on; anything left empty takes the system's own.
struct MemoryManagerEnvironment {
    platform::foundation::Clock* clock = nullptr;
    std::unique_ptr<platform::foundation::MemoryPressureSource> pressureSource;
    platform::foundation::ResidentMemoryReader residentMemory;
};

// Keeps a bounded pool of sample buffers for reuse, counts the buffers in use,
// estimates the memory they take (4096 bytes each) and keeps the peak. When the
// system signals memory pressure it empties the pool and raises a flag for
// five seconds; streaming consumers ask shouldThrottleProcessing.
//
// The object lives on the GUI thread, where its timers and pressure source run
// and its signals are emitted from the monitor. The buffer operations,
// getMemoryStats, shouldThrottleProcessing and the property readers may be
// called from any thread (a converter's worker): the figures are guarded by a
// mutex, and change signals from those calls are emitted on the calling thread.
class MemoryManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 memoryUsage READ memoryUsage NOTIFY memoryUsageChanged)
    Q_PROPERTY(qint64 peakMemoryUsage READ peakMemoryUsage NOTIFY peakMemoryUsageChanged)
    Q_PROPERTY(int bufferPoolSize READ bufferPoolSize NOTIFY bufferPoolSizeChanged)
    Q_PROPERTY(
        bool isMemoryPressureHigh READ isMemoryPressureHigh NOTIFY isMemoryPressureHighChanged)
    Q_PROPERTY(qint64 residentMemory READ residentMemory NOTIFY residentMemoryChanged)

public:
    static constexpr int64_t estimatedBytesPerBuffer = 4096;
    static constexpr int64_t memoryPressureThreshold = 1073741824; // 1 GiB
    static constexpr double monitorInterval = 1.0; // seconds
    static constexpr double pressureFlagDuration = 5.0; // seconds

    using Environment = MemoryManagerEnvironment;

    explicit MemoryManager(int maxBufferPoolSize = 50, int maxActiveBuffers = 20,
        Environment environment = {}, QObject* parent = nullptr);
    ~MemoryManager() override;

    qint64 memoryUsage() const;
    qint64 peakMemoryUsage() const;
    int bufferPoolSize() const;
    bool isMemoryPressureHigh() const;
    // Resident memory of the process at the last monitor tick, in bytes.
    qint64 residentMemory() const;

    int maxBufferPoolSize() const { return maxBufferPoolSize_; }
    int maxActiveBuffers() const { return maxActiveBuffers_; }

    // The oldest pooled buffer, now counted as active; null when the pool is
    // empty (logged as an error when the active limit is reached too).
    SharedSampleBuffer acquireBuffer();
    // Counts `buffer` as active. No limit is enforced here.
    void trackBuffer(const SharedSampleBuffer& buffer);
    // Counts `buffer` as no longer active and pools it while the pool has room.
    void releaseBuffer(const SharedSampleBuffer& buffer);
    // Drops every buffer and stops monitoring for good; the buffer operations
    // keep working. The peak and the pressure flag stay.
    void cleanup();

    MemoryStats getMemoryStats() const;
    bool shouldThrottleProcessing() const;

signals:
    void memoryUsageChanged(qint64 memoryUsage);
    void peakMemoryUsageChanged(qint64 peakMemoryUsage);
    void bufferPoolSizeChanged(int bufferPoolSize);
    void isMemoryPressureHighChanged(bool isMemoryPressureHigh);
    void residentMemoryChanged(qint64 residentMemory);

private:
    // Figures as they were before a change, to emit the signals of what moved.
    struct Published {
        int64_t memoryUsage;
        int64_t peakMemoryUsage;
        int bufferPoolSize;
        bool isMemoryPressureHigh;
    };

    void startMonitoring();
    void stopMonitoring();
    void memoryMonitorTick();
    void handleMemoryPressure();

    Published publishedLocked() const;
    void updateMemoryStatsLocked();
    void emitChanges(const Published& before, const Published& after);

    const int maxBufferPoolSize_;
    const int maxActiveBuffers_;
    platform::foundation::Clock& clock_;
    std::unique_ptr<platform::foundation::MemoryPressureSource> pressureSource_;
    platform::foundation::ResidentMemoryReader readResidentMemory_;

    mutable std::mutex mutex_;
    std::deque<SharedSampleBuffer> bufferPool_;
    std::unordered_set<const platform::media::SampleBuffer*> activeBuffers_;
    int64_t memoryUsage_ = 0;
    int64_t peakMemoryUsage_ = 0;
    int bufferPoolSize_ = 0;
    bool isMemoryPressureHigh_ = false;
    qint64 residentMemory_ = 0;

    // GUI thread only.
    platform::foundation::TimerHandle monitorTimer_;
    std::vector<platform::foundation::TimerHandle> pressureResets_;
};

} // namespace ConversionEngine
