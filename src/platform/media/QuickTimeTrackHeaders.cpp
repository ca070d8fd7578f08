/*
 * Maps each track ID in a QuickTime or MP4 file to the enabled bit of its track header, reading
 * only the moov box. A file that cannot be opened, or that has no moov, gives an empty map.
 */
#include "platform/media/QuickTimeTrackHeaders.h"

#include "platform/media/QuickTimeBoxes.h"

#include <QFile>

namespace platform::media
{

std::map<int, bool> readQuickTimeTrackEnabledFlags(const QString& path)
{
    std::map<int, bool> flags;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return flags;
    const QByteArray movie = readMovieBox(file);
    forEachBox(movie.constData(), movie.size(),
        [&](const QByteArray& type, const char* trak, int64_t trakSize) {
            if (type != "trak")
                return;
            forEachBox(
                trak, trakSize, [&](const QByteArray& boxType, const char* tkhd, int64_t tkhdSize) {
                    if (boxType != "tkhd" || tkhdSize < 4)
                        return;
                    // A tkhd begins with a version byte and three flag bytes, and bit 0 of the
                    // last flag byte is the enabled bit. The track ID follows the creation and
                    // modification times, which are 8 bytes each in version 1 and 4 each
                    // otherwise, so it sits at offset 20 or 12. A repeated ID keeps the last
                    // track's flag.
                    const int version = uint8_t(tkhd[0]);
                    const bool enabled = (uint8_t(tkhd[3]) & 0x01) != 0;
                    const int64_t idAt = version == 1 ? 4 + 16 : 4 + 8;
                    if (tkhdSize < idAt + 4)
                        return;
                    flags[int(readBigEndian(tkhd + idAt, 4))] = enabled;
                });
        });
    return flags;
}

} // namespace platform::media
