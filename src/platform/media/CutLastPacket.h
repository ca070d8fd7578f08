#pragma once

#include <QString>

namespace platform::media
{

// Whether a file whose container declares no length ends inside one of its
// own packets: an MPEG transport stream (188-, 192- or 204-byte packets)
// whose size is no whole number of them, an Ogg file whose last page runs
// past the end, or an MP3 without a length header whose last frame does.
// Such a file was cut off (a recording stopped, a partial download); one
// that ends on a packet's end is taken as complete. False for other
// formats and for files whose end cannot be made out.
bool endsInsideLastPacket(const QString& path);

} // namespace platform::media
