#pragma once

#include <QObject>

#include <memory>

namespace platform::foundation
{

class Clock;

// Tells when the system is short of memory. Signals are emitted on the thread
// that owns the source (the GUI thread).
class MemoryPressureSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~MemoryPressureSource() override = default;

    virtual void start() = 0;
    virtual void stop() = 0;

    // The system's source: Linux pressure-stall information or the cgroup's
    // memory events, polled on `clock`; a source that never signals where
    // neither is readable.
    static std::unique_ptr<MemoryPressureSource> createSystem(Clock& clock);

signals:
    void pressureDetected();
};

// A source that signals only when told to; for tests and for machines
// without any pressure information.
class ManualMemoryPressureSource final : public MemoryPressureSource
{
    Q_OBJECT
public:
    using MemoryPressureSource::MemoryPressureSource;
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() const { return running_; }
    void trigger()
    {
        if (running_)
            emit pressureDetected();
    }

private:
    bool running_ = false;
};

} // namespace platform::foundation
