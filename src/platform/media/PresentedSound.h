#pragma once

#include <QByteArray>
#include <QString>

namespace platform::media
{

// Whether audio stream `streamIndex` of a file presents at least one sample
// as FFmpeg reads it by default: the way the program's own reader, FFmpeg's
// tools and the players built on them read it. A QuickTime or MP4 track's
// edit list is applied as FFmpeg's reader applies it and the decoder skips
// the priming it is told of; a track whose edit FFmpeg reads as nothing has
// nothing to present, whatever its packets hold. Reads only as far as the
// first sample presented. A file or stream that cannot be opened or decoded
// has none. FFmpeg says nothing on the console meanwhile.
bool presentsSound(const QString& path, int streamIndex);
// The same for a file made in memory.
bool presentsSound(const QByteArray& file, int streamIndex);

} // namespace platform::media
