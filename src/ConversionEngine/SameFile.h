#pragma once

#include <QString>

namespace ConversionEngine
{

// Whether two paths name one existing file: the same device and inode (which
// also catches hard links and other names of a folder), or the same
// canonical path. A path that does not exist names no file.
bool isSameFile(const QString& first, const QString& second);

} // namespace ConversionEngine
