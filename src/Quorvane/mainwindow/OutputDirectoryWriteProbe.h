#pragma once

#include <QString>

namespace Quorvane::OutputDirectoryWriteProbe
{

// Tries whether files can be made in `folder` by making one: a hidden file
// ".qvn_write_test" + a random suffix, created exclusively (so no user's file
// is ever opened), written and removed, through the platform's file system
// calls. True when the test file could be created, written and removed.
bool canWrite(const QString& folder);

} // namespace Quorvane::OutputDirectoryWriteProbe
