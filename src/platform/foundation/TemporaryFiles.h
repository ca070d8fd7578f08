#pragma once

#include <QString>

namespace platform::foundation
{

// The hidden temporaries the program is writing at this moment (a writer's
// output before it takes its name). Normally each is renamed or removed by
// the code that made it; when the program has to end without waiting for
// that code (a worker stuck in a read on its way out), removeAll takes them
// away so that none is left behind. Any thread may call these.
namespace TemporaryFiles
{

void add(const QString& path);
// The file has taken its name or is gone: nothing left to remove.
void forget(const QString& path);
// Removes every file still registered and forgets it.
void removeAll();

} // namespace TemporaryFiles

} // namespace platform::foundation
