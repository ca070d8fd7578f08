#pragma once

#include <cstdint>
#include <functional>

namespace platform::foundation {

// Resident memory of this process in bytes (/proc/self/statm resident pages
// × page size); 0 when it cannot be read.
uint64_t residentMemoryBytes();

// What memory monitors call to read resident memory; tests substitute their own.
using ResidentMemoryReader = std::function<uint64_t()>;

} // namespace platform::foundation
