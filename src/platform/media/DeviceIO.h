#pragma once

#include "platform/media/FFmpegPtr.h"

class QIODevice;

namespace platform::media
{

// FFmpeg I/O over an open, seekable QIODevice (a QFile, or a QBuffer for a
// file made in memory): reads when `writable` is false, writes otherwise.
// The device must outlive the context. Null when out of memory.
IOContextPtr deviceIO(QIODevice& device, bool writable);

} // namespace platform::media
