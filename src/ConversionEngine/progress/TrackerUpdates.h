#pragma once

#include "ConversionEngine/progress/ConversionPhase.h"

#include <QString>

#include <functional>

namespace ConversionEngine
{

class EnhancedProgressTracker;

// How work on a worker thread reports to a progress tracker that lives on the
// GUI thread: every call is handed to `post`, which runs it on the tracker's
// thread, in the order the calls were made.
class TrackerUpdates
{
public:
    using Call = std::function<void(EnhancedProgressTracker&)>;
    using Post = std::function<void(Call)>;

    explicit TrackerUpdates(Post post);

    void update(double value, const QString& message, ConversionPhase phase) const;
    // Stops the run as failed with `error` as its status text.
    void stop(const QString& error) const;
    void complete(const QString& message) const;

private:
    Post post_;
};

} // namespace ConversionEngine
