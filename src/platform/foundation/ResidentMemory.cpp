/*
 * Reads the resident page count, the second number of /proc/self/statm, and converts it to bytes;
 * unreadable input gives 0.
 */
#include "platform/foundation/ResidentMemory.h"

#include <unistd.h>

#include <cstdio>

namespace platform::foundation {

uint64_t residentMemoryBytes()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    unsigned long long sizePages = 0;
    unsigned long long residentPages = 0;
    const int read = std::fscanf(file, "%llu %llu", &sizePages, &residentPages);
    std::fclose(file);
    if (read != 2)
        return 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Falls back to 4096-byte pages if sysconf fails: 1000 resident pages then give 4096000 bytes.
    return residentPages * static_cast<uint64_t>(pageSize > 0 ? pageSize : 4096);
}

} // namespace platform::foundation
