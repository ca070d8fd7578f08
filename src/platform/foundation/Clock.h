#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace platform::foundation {

class Clock;

// A scheduled callback. Destroying the handle (or calling cancel) stops it;
// a handle that is default-constructed holds nothing.
class TimerHandle {
public:
    TimerHandle() = default;
    TimerHandle(TimerHandle&&) noexcept = default;
    // Assigning over a handle stops the timer it held, as destroying it would.
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    ~TimerHandle();

    void cancel();
    bool isActive() const;

    struct Impl {
        virtual ~Impl() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };
    explicit TimerHandle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

private:
    std::unique_ptr<Impl> impl_;
};

// Wall-clock time and timers. Everything that waits on time takes a Clock so
// that tests can advance time without sleeping.
//
// Timers fire on the thread that scheduled them (for the system clock, that
// thread's Qt event loop); the GUI thread owns all timers in this program.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;

    // Calls `callback` after `seconds`, and again every `seconds` when
    // `repeating` is true, until the returned handle is cancelled or destroyed.
    [[nodiscard]] virtual TimerHandle schedule(double seconds, bool repeating,
                                               std::function<void()> callback) = 0;

    // The process-wide real clock.
    static Clock& system();
};

// Real time, with timers on the calling thread's Qt event loop.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    TimerHandle schedule(double seconds, bool repeating, std::function<void()> callback) override;
};

// Time that moves only when a test advances it. Timers due within an advance
// fire in time order, each with now() set to its due time.
class TestClock final : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    ~TestClock() override;

    QDateTime now() const override;
    TimerHandle schedule(double seconds, bool repeating, std::function<void()> callback) override;

    // Moves time forward by `seconds`, firing every timer that falls due.
    void advance(double seconds);
    // Number of timers still scheduled.
    int pendingTimerCount() const;

private:
    struct Entry;
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace platform::foundation
