#pragma once

#include <QString>

namespace ConversionEngine
{

// The last component of a path, ignoring trailing slashes ("/a/b/" gives "b").
QString lastPathComponent(const QString& path);
// The folder that holds `path` ("/a/b/out.mp4" gives "/a/b"); a relative path
// is taken from the current folder.
QString parentDirectory(const QString& path);

} // namespace ConversionEngine
