/*
 * Keeps a process-wide, mutex-guarded set of temporary file paths: add registers one, forget drops
 * it once renamed or removed, and removeAll unlinks whatever remains and empties the set.
 */
#include "platform/foundation/TemporaryFiles.h"

#include <QFile>

#include <mutex>
#include <set>
#include <string>

#include <unistd.h>

namespace platform::foundation::TemporaryFiles
{

namespace
{

// Never destroyed, so that removeAll works while the process is ending.
struct Registry {
    std::mutex mutex;
    std::set<std::string> paths; // encoded file names
};

Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

} // namespace

void add(const QString& path)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.paths.insert(QFile::encodeName(path).toStdString());
}

void forget(const QString& path)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.paths.erase(QFile::encodeName(path).toStdString());
}

void removeAll()
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Unlink failures are ignored and the set is cleared anyway, so a second removeAll does
    // nothing.
    for (const std::string& path : r.paths)
        ::unlink(path.c_str());
    r.paths.clear();
}

} // namespace platform::foundation::TemporaryFiles
