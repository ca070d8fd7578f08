#include "platform/foundation/FreedMemory.h"

#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform::foundation::FreedMemory
{

void configure()
{
#ifdef __GLIBC__
    constexpr int kMegabyte = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kMegabyte);
    mallopt(M_TRIM_THRESHOLD, kMegabyte);
#endif
}

bool release()
{
#ifdef __GLIBC__
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void releaseInBackground()
{
    QThreadPool::globalInstance()->start([] { release(); });
}

} // namespace platform::foundation::FreedMemory
