#pragma once

#include <QString>

namespace ConversionEngine
{

// Two questions about two paths, seen through symbolic links (of the file
// or of a folder on the way), "." and "..", and bind mounts.

// Whether the two paths name one directory entry: writing one replaces what
// the other names. Two hard links are two names, so they are not one entry;
// two paths where nothing is yet are one entry when they would be.
bool isSameEntry(const QString& first, const QString& second);

// Whether the two paths lead to the same data: one existing file under any
// of its names, hard links included. Writing to one could touch what the
// other holds. A path where nothing is names no file.
bool isSameFile(const QString& first, const QString& second);

} // namespace ConversionEngine
