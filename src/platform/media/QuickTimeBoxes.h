#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

class QIODevice;

namespace platform::media
{

// Walking the boxes of a QuickTime or MPEG-4 file (ISO base media file).

// The big-endian number in the `count` bytes at `bytes`.
uint64_t readBigEndian(const char* bytes, int count);

// Calls `visit(type, payload, payloadSize)` for each box of [data, data + size);
// stops at a box whose size does not fit.
void forEachBox(const char* data, int64_t size,
    const std::function<void(const QByteArray& type, const char* payload, int64_t payloadSize)>&
        visit);

// The payload of the top-level 'moov' box of the file open in `file`, found
// by skipping from box to box; empty when there is none, or when it is too
// large to be a sound file's.
QByteArray readMovieBox(QIODevice& file);

} // namespace platform::media
