#include "platform/foundation/MemoryPressureSource.h"

namespace platform::foundation {

// Until the Linux sources land, the system offers no pressure information.
std::unique_ptr<MemoryPressureSource> MemoryPressureSource::createSystem(Clock&)
{
    return std::make_unique<ManualMemoryPressureSource>();
}

} // namespace platform::foundation
