#include "platform/media/DeclaredDataSize.h"

#include <QFile>

namespace platform::media
{

namespace
{

constexpr int kMaxChunks = 4096; // a sane file has a handful

uint64_t readNumber(const QByteArray& bytes, int at, int count, bool bigEndian)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        const int index = bigEndian ? at + i : at + count - 1 - i;
        value = (value << 8) | uint8_t(bytes[index]);
    }
    return value;
}

// Walks the chunks after a header of `start` bytes until `dataId`.
// Chunk headers are an id of four bytes and a size of `sizeBytes`.
std::optional<int64_t> findDataChunkEnd(QFile& file, int64_t start, const QByteArray& dataId,
    int sizeBytes, bool bigEndian, bool padToEven, uint64_t openSize)
{
    int64_t at = start;
    const int headerSize = 4 + sizeBytes;
    for (int i = 0; i < kMaxChunks; ++i) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray header = file.read(headerSize);
        if (header.size() < headerSize)
            return std::nullopt;
        const uint64_t size = readNumber(header, 4, sizeBytes, bigEndian);
        if (header.left(4) == dataId) {
            if (size == 0 || size == openSize)
                return std::nullopt; // written while streaming: no length declared
            return at + headerSize + int64_t(size);
        }
        if (size > uint64_t(INT64_MAX / 2))
            return std::nullopt;
        at += headerSize + int64_t(size) + (padToEven ? int64_t(size & 1) : 0);
    }
    return std::nullopt;
}

} // namespace

std::optional<int64_t> declaredSampleDataEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return std::nullopt;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return findDataChunkEnd(file, 12, "data", 4, false, true, 0xFFFFFFFFu);
    if (head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC"))
        return findDataChunkEnd(file, 12, "SSND", 4, true, true, 0xFFFFFFFFu);
    if (head.startsWith("caff"))
        return findDataChunkEnd(file, 8, "data", 8, true, false, UINT64_MAX);
    return std::nullopt;
}

} // namespace platform::media
