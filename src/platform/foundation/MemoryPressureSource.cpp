#include "platform/foundation/MemoryPressureSource.h"

#include "platform/foundation/LinuxMemoryPressureSource.h"

namespace platform::foundation
{

std::unique_ptr<MemoryPressureSource> MemoryPressureSource::createSystem(Clock& clock)
{
    auto source = std::make_unique<LinuxMemoryPressureSource>(clock);
    if (source->hasPressureInformation())
        return source;
    // Nothing to watch on this machine: a source that never signals.
    return std::make_unique<ManualMemoryPressureSource>();
}

} // namespace platform::foundation
