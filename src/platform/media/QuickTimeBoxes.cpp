/*
 * Parses ISO base media box headers: a 32-bit big-endian size and a four-byte type, where size 1
 * means a 64-bit size follows and size 0 means the box runs to the end. forEachBox walks the boxes
 * in a memory buffer. readMovieBox walks a file's top-level boxes by seeking over them and reads
 * only the payload of the first moov box, up to a size cap.
 */
#include "platform/media/QuickTimeBoxes.h"

#include <QIODevice>

#include <algorithm>

namespace platform::media
{

namespace
{

// A movie header larger than this is not read: such a file is broken or hostile.
constexpr int64_t kMaxMovieBoxSize = 64 * 1024 * 1024;

} // namespace

uint64_t readBigEndian(const char* bytes, int count)
{
    uint64_t value = 0;
    // For example, the bytes 00 00 01 0A give 266. A count of up to 8 fits in the result.
    for (int i = 0; i < count; ++i)
        value = (value << 8) | uint8_t(bytes[i]);
    return value;
}

void forEachBox(const char* data, int64_t size,
    const std::function<void(const QByteArray&, const char*, int64_t)>& visit)
{
    int64_t at = 0;
    // Each box needs at least 8 bytes for its size and type.
    while (at + 8 <= size) {
        uint64_t boxSize = readBigEndian(data + at, 4);
        int64_t header = 8;
        if (boxSize == 1) {
            if (at + 16 > size)
                return;
            boxSize = readBigEndian(data + at + 8, 8);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = uint64_t(size - at);
        }
        // A box smaller than its own header, or reaching past the data, ends the walk, and the
        // boxes after it are not visited.
        if (boxSize < uint64_t(header) || boxSize > uint64_t(size - at))
            return;
        visit(QByteArray(data + at + 4, 4), data + at + header, int64_t(boxSize) - header);
        at += int64_t(boxSize);
    }
}

QByteArray readMovieBox(QIODevice& file)
{
    const int64_t fileSize = file.size();
    int64_t at = 0;
    while (at + 8 <= fileSize) {
        if (!file.seek(at))
            return {};
        // Reads 16 bytes so that a 64-bit size is available when size 1 asks for it.
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return {};
        uint64_t boxSize = readBigEndian(header.constData(), 4);
        int64_t headerSize = 8;
        if (boxSize == 1) {
            if (header.size() < 16)
                return {};
            boxSize = readBigEndian(header.constData() + 8, 8);
            headerSize = 16;
        } else if (boxSize == 0) {
            boxSize = uint64_t(fileSize - at);
        }
        // Every accepted size is at least 8, so each step advances and the loop ends.
        if (boxSize < uint64_t(headerSize))
            return {};
        if (header.mid(4, 4) == "moov") {
            // A declared size past the file's end is clamped. For example, a box at 100 declaring
            // 1000 bytes in a 600-byte file yields 500 − 8 = 492 bytes.
            const int64_t payload = std::min<int64_t>(int64_t(boxSize), fileSize - at) - headerSize;
            if (payload > kMaxMovieBoxSize || !file.seek(at + headerSize))
                return {};
            return file.read(payload);
        }
        // Other boxes are skipped without reading their payloads.
        at += int64_t(boxSize);
    }
    return {};
}

} // namespace platform::media
