#include "platform/foundation/FreedMemory.h"

#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <latch>
#include <thread>
#include <vector>
#endif

namespace platform::foundation::FreedMemory
{

#ifdef __GLIBC__
namespace
{

constexpr int kMegabyte = 1 << 20;

// How many arenas the allocator has, as malloc_info() lists them.
int arenaCount()
{
    const std::string report = allocatorReport();
    int count = 0;
    for (size_t at = report.find("<heap nr="); at != std::string::npos;
         at = report.find("<heap nr=", at + 1))
        ++count;
    return count;
}

// How many threads the process has now.
int threadCount()
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
         !error && task != end; task.increment(error))
        ++count;
    return count;
}

// malloc_trim() gives back the free chunks of every arena, but the free top
// of an arena other than the main one only goes back when a large chunk of
// that arena is freed. The arenas of threads that have ended (the encoders'
// and decoders' own threads) wait on the allocator's free list, each with the
// top its thread left: a new thread takes one of them at its first
// allocation. So one thread for each arena that no living thread holds takes
// one, frees a chunk large enough to make the allocator trim that arena's
// top, and ends only when all have, so that no two take the same arena. (No
// more threads than that: once the free list is empty, a new thread would
// make an arena of its own.)
void trimArenaTops()
{
    // Each count includes the main thread and its arena (malloc_trim()'s).
    const int threads = arenaCount() - threadCount();
    if (threads <= 0)
        return;
    std::latch allTrimmed(threads);
    std::vector<std::thread> trimmers;
    try {
        trimmers.reserve(size_t(threads));
        for (int index = 0; index < threads; ++index)
            trimmers.emplace_back([&allTrimmed] {
                // Above the size whose freeing makes glibc trim the arena.
                constexpr size_t kLargeChunk = 96 * 1024;
                // Volatile, or the compiler drops the pair as having no effect.
                void* volatile chunk = std::malloc(kLargeChunk);
                std::free(chunk);
                allTrimmed.arrive_and_wait();
            });
    } catch (const std::exception&) {
        // No more threads to be had now: those started stop waiting for the
        // rest, and their arenas are trimmed all the same.
        allTrimmed.count_down(threads - int(trimmers.size()));
    }
    for (std::thread& trimmer : trimmers)
        trimmer.join();
}

} // namespace
#endif

void configure()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMegabyte);
    mallopt(M_TRIM_THRESHOLD, kMegabyte);
#endif
}

bool release()
{
#ifdef __GLIBC__
    trimArenaTops();
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

std::string allocatorReport()
{
#ifdef __GLIBC__
    char* text = nullptr;
    size_t length = 0;
    FILE* stream = open_memstream(&text, &length);
    if (!stream)
        return {};
    malloc_info(0, stream);
    std::fclose(stream);
    std::string report(text, length);
    std::free(text);
    return report;
#else
    return {};
#endif
}

void releaseInBackground()
{
    QThreadPool::globalInstance()->start([] { release(); });
}

} // namespace platform::foundation::FreedMemory
