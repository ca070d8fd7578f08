/*
 * Decides writability by creating a uniquely named file through the current FileSystemCalls and
 * unlinking it; both calls must return 0.
 */
#include "Quorvane/mainwindow/OutputDirectoryWriteProbe.h"

#include "Quorvane/core/FileNames.h"
#include "platform/foundation/FileSystem.h"

namespace Quorvane::OutputDirectoryWriteProbe
{

bool canWrite(const QString& folder)
{
    using platform::foundation::FileSystemCalls;
    const QString path
        = FileNames::join(folder, QStringLiteral(".qvn_write_test_") + FileNames::uuidPrefix());
    FileSystemCalls& calls = FileSystemCalls::current();
    // Because && short-circuits, no unlink is tried when creation fails.
    return calls.writeNewFile(path, QByteArrayLiteral("test")) == 0 && calls.unlink(path) == 0;
}

} // namespace Quorvane::OutputDirectoryWriteProbe
