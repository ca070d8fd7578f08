/*
 * Implements the move-only timer handle and the two clocks that return it. SystemClock backs each
 * scheduled callback with a heap QTimer owned by a QtTimerImpl, so cancelling or destroying the
 * TimerHandle stops that timer and later deletes it. TestClock keeps its time and timer entries in
 * a shared State. Its schedule adds an entry and returns a handle holding only a weak pointer to
 * it. Its advance fires due entries one at a time, earliest due first and then by scheduling
 * order. Both clocks cancel through TimerHandle::Impl, so callers see one interface.
 */
#include "platform/foundation/Clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::foundation {

TimerHandle::~TimerHandle() { cancel(); }

// Cancels the held timer before taking the other's, so the old callback cannot fire after
// assignment; the self-check keeps a handle from cancelling its own timer.
TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

void TimerHandle::cancel()
{
    if (impl_) {
        impl_->cancel();
        // Resetting after cancel makes a second cancel, or the destructor, find nothing and do
        // nothing.
        impl_.reset();
    }
}

bool TimerHandle::isActive() const { return impl_ && impl_->isActive(); }

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

// ---- SystemClock ------------------------------------------------------------

namespace {

class QtTimerImpl final : public TimerHandle::Impl {
public:
    QtTimerImpl(double seconds, bool repeating, std::function<void()> callback)
        : timer_(new QTimer)
    {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(!repeating);
        // Rounds seconds to whole milliseconds and clamps negatives to 0: 1.2345 s gives 1235 ms,
        // -3 s gives 0.
        timer_->setInterval(std::max(0, static_cast<int>(std::lround(seconds * 1000.0))));
        // The timer itself is the connection's context, so the connection ends with the QTimer and
        // a deleted timer delivers nothing.
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(callback));
        timer_->start();
    }
    ~QtTimerImpl() override { cancel(); }

    void cancel() override
    {
        if (timer_) {
            timer_->stop();
            // The callback may be what cancels us; delete once control is back
            // in the event loop.
            timer_->deleteLater();
            // Nulling the pointer makes cancel idempotent and makes isActive report false at once.
            timer_ = nullptr;
        }
    }
    bool isActive() const override { return timer_ && timer_->isActive(); }

private:
    QTimer* timer_;
};

} // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

TimerHandle SystemClock::schedule(double seconds, bool repeating, std::function<void()> callback)
{
    return TimerHandle(std::make_unique<QtTimerImpl>(seconds, repeating, std::move(callback)));
}

// ---- TestClock --------------------------------------------------------------

struct TestClock::Entry {
    qint64 dueMs;
    qint64 intervalMs;
    bool repeating;
    std::function<void()> callback;
    // Set by cancel, or once a one-shot has fired; advance erases such entries on its next pass,
    // and pendingTimerCount skips them.
    bool cancelled = false;
    // Breaks ties between entries due in the same millisecond, lower first; renewed on each
    // repeat, so a repeated timer goes behind timers already due at that time.
    quint64 order;
};

struct TestClock::State {
    QDateTime now;
    std::vector<std::shared_ptr<Entry>> entries;
    quint64 nextOrder = 0;
};

namespace {

template <typename Entry>
class TestTimerImpl final : public TimerHandle::Impl {
public:
    explicit TestTimerImpl(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    void cancel() override
    {
        if (auto e = entry_.lock())
            e->cancelled = true;
    }
    bool isActive() const override
    {
        auto e = entry_.lock();
        return e && !e->cancelled;
    }

private:
    // Only the clock's entry list keeps an entry alive; once advance erases it, cancel and
    // isActive find nothing.
    std::weak_ptr<Entry> entry_;
};

} // namespace

TestClock::TestClock(QDateTime start) : state_(std::make_shared<State>())
{
    state_->now = start;
}

TestClock::~TestClock() = default;

QDateTime TestClock::now() const { return state_->now; }

TimerHandle TestClock::schedule(double seconds, bool repeating, std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>();
    // A repeating timer gets at least 1 ms, so advance cannot loop forever at one instant:
    // schedule(0, true) repeats every 1 ms, while schedule(0, false) fires on the next advance,
    // even advance(0).
    entry->intervalMs = std::max<qint64>(repeating ? 1 : 0, std::llround(seconds * 1000.0));
    entry->dueMs = state_->now.toMSecsSinceEpoch() + entry->intervalMs;
    entry->repeating = repeating;
    entry->callback = std::move(callback);
    entry->order = state_->nextOrder++;
    state_->entries.push_back(entry);
    return TimerHandle(std::make_unique<TestTimerImpl<Entry>>(entry));
}

void TestClock::advance(double seconds)
{
    auto state = state_; // callbacks may destroy the clock's owner, not the state
    // The target is fixed once, so timers scheduled by callbacks also fire during this advance if
    // they fall due by the target.
    const qint64 target = state->now.toMSecsSinceEpoch() + std::llround(seconds * 1000.0);
    for (;;) {
        // Erasing at the top of each pass drops fired one-shots and entries cancelled by earlier
        // callbacks.
        std::erase_if(state->entries, [](const auto& e) { return e->cancelled; });
        // Two timers both due at T fire in the order they were scheduled.
        auto next = std::min_element(state->entries.begin(), state->entries.end(),
                                     [](const auto& a, const auto& b) {
                                         return a->dueMs != b->dueMs ? a->dueMs < b->dueMs
                                                                     : a->order < b->order;
                                     });
        if (next == state->entries.end() || (*next)->dueMs > target)
            break;
        std::shared_ptr<Entry> entry = *next;
        state->now = QDateTime::fromMSecsSinceEpoch(entry->dueMs, Qt::UTC);
        if (entry->repeating) {
            // Rescheduled before the callback runs: a repeating 1 s timer under advance(3.5) fires
            // at +1, +2 and +3 and stays due at +4.
            entry->dueMs += entry->intervalMs;
            entry->order = state->nextOrder++;
        } else {
            entry->cancelled = true;
        }
        auto callback = entry->callback; // the callback may cancel its own entry
        callback();
    }
    // Ends exactly at the target even when the last timer fired earlier.
    state->now = QDateTime::fromMSecsSinceEpoch(target, Qt::UTC);
}

int TestClock::pendingTimerCount() const
{
    return static_cast<int>(std::count_if(state_->entries.begin(), state_->entries.end(),
                                          [](const auto& e) { return !e->cancelled; }));
}

} // namespace platform::foundation
