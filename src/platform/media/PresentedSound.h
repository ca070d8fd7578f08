#pragma once

#include <QByteArray>
#include <QString>

namespace platform::media
{

// Whether audio stream `streamIndex` of a file presents at least one sample,
// judged by the file's own timing: its packets are decoded as they are, and
// a QuickTime or MP4 track's edit list picks the samples shown (the
// encoder's priming, and what lies past the edit's end, do not count), as a
// player that honours the edit exactly shows them. Reads only as far as the
// first sample shown. A file or stream that cannot be opened or decoded has
// none. FFmpeg says nothing on the console meanwhile.
bool presentsSound(const QString& path, int streamIndex);
// The same for a file made in memory.
bool presentsSound(const QByteArray& file, int streamIndex);

} // namespace platform::media
