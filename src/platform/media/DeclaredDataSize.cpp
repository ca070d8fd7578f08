#include "platform/media/DeclaredDataSize.h"

#include <QFile>
#include <QFileInfo>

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

// Where a data chunk ends, or that its size is left open (written while
// streaming, before the size was known: 0 or all ones).
struct DataChunkEnd {
    int64_t end = 0;
    bool open = false;
};

// Walks the chunks after a header of `start` bytes until `dataId`.
// Chunk headers are an id of four bytes and a size of `sizeBytes`.
std::optional<DataChunkEnd> findDataChunkEnd(QFile& file, int64_t start, const QByteArray& dataId,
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
                return DataChunkEnd { 0, true };
            return DataChunkEnd { at + headerSize + int64_t(size), false };
        }
        if (size > uint64_t(INT64_MAX / 2))
            return std::nullopt;
        at += headerSize + int64_t(size) + (padToEven ? int64_t(size & 1) : 0);
    }
    return std::nullopt;
}

// The byte count an MP3's first frame declares (Xing/Info or VBRI), counted
// from that frame, which follows an ID3v2 tag if there is one.
std::optional<int64_t> mp3StreamEnd(QFile& file)
{
    int64_t start = 0;
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray id3 = file.read(10);
    if (id3.size() == 10 && id3.startsWith("ID3")) {
        int64_t size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (uint8_t(id3[i]) & 0x7f);
        start = 10 + size + ((uint8_t(id3[5]) & 0x10) ? 10 : 0);
    }
    if (!file.seek(start))
        return std::nullopt;
    const QByteArray frame = file.read(64);
    if (frame.size() < 64 || uint8_t(frame[0]) != 0xff || (uint8_t(frame[1]) & 0xe0) != 0xe0)
        return std::nullopt;
    const int version = (uint8_t(frame[1]) >> 3) & 3; // 3: MPEG-1
    const int layer = (uint8_t(frame[1]) >> 1) & 3; // 1: Layer III
    if (layer != 1 || version == 1)
        return std::nullopt;
    const bool mono = ((uint8_t(frame[3]) >> 6) & 3) == 3;
    const int sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const QByteArray xing = frame.mid(4 + sideInfo, 4);
    if (xing == "Xing" || xing == "Info") {
        const uint64_t flags = readNumber(frame, 4 + sideInfo + 4, 4, true);
        if (!(flags & 2))
            return std::nullopt;
        const int at = 4 + sideInfo + 8 + ((flags & 1) ? 4 : 0);
        const uint64_t bytes = readNumber(frame, at, 4, true);
        return bytes > 0 ? std::optional<int64_t>(start + int64_t(bytes)) : std::nullopt;
    }
    if (frame.mid(36, 4) == "VBRI") {
        const uint64_t bytes = readNumber(frame, 36 + 10, 4, true);
        return bytes > 0 ? std::optional<int64_t>(start + int64_t(bytes)) : std::nullopt;
    }
    return std::nullopt;
}

// An EBML variable-size integer at `at`: its value (for a size, without its
// length marker) and its length in bytes; an all-ones size is "unknown".
struct EbmlNumber {
    uint64_t value = 0;
    int length = 0;
    bool unknown = false;
};

std::optional<EbmlNumber> readEbmlNumber(QFile& file, int64_t at, bool keepMarker)
{
    if (!file.seek(at))
        return std::nullopt;
    const QByteArray bytes = file.read(8);
    if (bytes.isEmpty() || uint8_t(bytes[0]) == 0)
        return std::nullopt;
    const uint8_t first = uint8_t(bytes[0]);
    int length = 1;
    while (!(first & (0x80 >> (length - 1))))
        ++length;
    if (bytes.size() < length)
        return std::nullopt;
    EbmlNumber number;
    number.length = length;
    number.value = keepMarker ? first : first & (0xff >> length);
    bool allOnes = number.value == uint64_t(0xff >> length);
    for (int i = 1; i < length; ++i) {
        number.value = (number.value << 8) | uint8_t(bytes[i]);
        allOnes = allOnes && uint8_t(bytes[i]) == 0xff;
    }
    number.unknown = !keepMarker && allOnes;
    return number;
}

// The end of the top-level elements of a Matroska or WebM file (its EBML
// header, then its segment), or nothing when a size is left open, as a live
// recording leaves it.
std::optional<int64_t> matroskaEnd(QFile& file, int64_t fileSize)
{
    int64_t at = 0;
    for (int i = 0; i < kMaxChunks && at < fileSize; ++i) {
        const std::optional<EbmlNumber> id = readEbmlNumber(file, at, true);
        if (!id || id->length > 4)
            return std::nullopt;
        const std::optional<EbmlNumber> size = readEbmlNumber(file, at + id->length, false);
        if (!size || size->unknown || size->value > uint64_t(INT64_MAX / 2))
            return std::nullopt;
        const int64_t end = at + id->length + size->length + int64_t(size->value);
        if (end > fileSize)
            return end;
        at = end;
    }
    return at;
}

bool isWave(const QByteArray& head)
{
    return head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

bool isAiff(const QByteArray& head)
{
    return head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC");
}

bool isCaf(const QByteArray& head)
{
    return head.startsWith("caff");
}

// The sample data chunk of a WAV, AIFF or CAF file (`head` is its first 12
// bytes), or nothing when there is none to be found.
std::optional<DataChunkEnd> pcmDataChunkEnd(QFile& file, const QByteArray& head)
{
    if (isWave(head))
        return findDataChunkEnd(file, 12, "data", 4, false, true, 0xFFFFFFFFu);
    if (isAiff(head))
        return findDataChunkEnd(file, 12, "SSND", 4, true, true, 0xFFFFFFFFu);
    if (isCaf(head))
        return findDataChunkEnd(file, 8, "data", 8, true, false, UINT64_MAX);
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
    if (isWave(head) || isAiff(head) || isCaf(head)) {
        const std::optional<DataChunkEnd> data = pcmDataChunkEnd(file, head);
        if (!data || data->open)
            return std::nullopt;
        return data->end;
    }
    if (head.startsWith("\x1a\x45\xdf\xa3"))
        return matroskaEnd(file, file.size());
    if (QFileInfo(path).suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0
        || head.startsWith("ID3")
        || (uint8_t(head[0]) == 0xff && (uint8_t(head[1]) & 0xe0) == 0xe0))
        return mp3StreamEnd(file);
    return std::nullopt;
}

bool leavesDataSizeOpen(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return false;
    const std::optional<DataChunkEnd> data = pcmDataChunkEnd(file, head);
    return data && data->open;
}

} // namespace platform::media
