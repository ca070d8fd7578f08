#pragma once

#include <QString>

namespace platform::media
{

// Whether audio stream `streamIndex` of the file at `path` decodes to at
// least one sample, as a player presents it: priming and samples the
// container's edit trims away do not count. Reads only as far as the first
// sample. A file or stream that cannot be opened or decoded has none.
bool presentsSound(const QString& path, int streamIndex);

} // namespace platform::media
