#include "platform/media/CutLastPacket.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace platform::media
{

namespace
{

uint8_t byteAt(const QByteArray& bytes, int64_t at)
{
    return uint8_t(bytes[int(at)]);
}

// The transport packet size when the file starts with three packets of it
// (a 192-byte packet carries a 4-byte time stamp before its sync byte).
std::optional<int> transportPacketSize(const QByteArray& head)
{
    for (const int size : { 188, 192, 204 }) {
        const int sync = size == 192 ? 4 : 0;
        bool synced = head.size() >= sync + 2 * size + 1;
        for (int i = 0; synced && i < 3; ++i)
            synced = byteAt(head, sync + i * size) == 0x47;
        if (synced)
            return size;
    }
    return std::nullopt;
}

// Walks the pages from the first: the file ends inside one when a page's
// header or body runs past the end. Anything but a page stops the walk
// undecided.
bool oggEndsInsidePage(QFile& file, int64_t fileSize)
{
    int64_t at = 0;
    while (at < fileSize) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(27);
        if (header.size() < 27) // a page header cut short, or something else
            return QByteArray("OggS").startsWith(header.left(4));
        if (!header.startsWith("OggS") || byteAt(header, 4) != 0)
            return false;
        const int segments = byteAt(header, 26);
        const QByteArray lacing = file.read(segments);
        if (lacing.size() < segments)
            return true;
        int64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += byteAt(lacing, i);
        at += 27 + segments + body;
    }
    return at > fileSize;
}

struct Mp3Frame {
    int length = 0; // bytes, header included
    int key = 0; // version, layer and rate: alike in every frame of a stream
};

// An MPEG audio Layer III frame header at `at`, when it is one.
std::optional<Mp3Frame> mp3FrameAt(const QByteArray& bytes, int64_t at)
{
    if (at + 4 > bytes.size())
        return std::nullopt;
    const uint8_t b1 = byteAt(bytes, at + 1);
    const uint8_t b2 = byteAt(bytes, at + 2);
    if (byteAt(bytes, at) != 0xff || (b1 & 0xe0) != 0xe0)
        return std::nullopt;
    const int version = (b1 >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (b1 >> 1) & 3; // 1: Layer III
    const int bitRateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    if (version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static constexpr std::array<int, 15> mpeg1 { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192,
        224, 256, 320 };
    static constexpr std::array<int, 15> mpeg2 { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128,
        144, 160 };
    static constexpr std::array<int, 3> rates { 44100, 48000, 32000 };
    const int divisor = version == 3 ? 1 : (version == 2 ? 2 : 4);
    const int sampleRate = rates[size_t(rateIndex)] / divisor;
    const int bitRate = (version == 3 ? mpeg1 : mpeg2)[size_t(bitRateIndex)] * 1000;
    const int padding = (b2 >> 1) & 1;
    const int length = (version == 3 ? 144 : 72) * bitRate / sampleRate + padding;
    return Mp3Frame { length, (version << 4) | (layer << 2) | rateIndex };
}

// Syncs on the frames of the file's last 64 KiB (four in a row, alike) and
// follows them to the end, short of an ID3v1 or APE tag there: the file
// ends inside a frame when the last one runs past it.
bool mp3EndsInsideFrame(QFile& file, int64_t fileSize)
{
    constexpr int64_t window = 64 * 1024;
    const int64_t start = std::max<int64_t>(0, fileSize - window);
    if (!file.seek(start))
        return false;
    QByteArray tail = file.read(fileSize - start);
    if (tail.size() != fileSize - start)
        return false;
    if (tail.size() >= 128 && tail.mid(tail.size() - 128, 3) == "TAG")
        tail.chop(128);
    if (tail.size() >= 32 && tail.mid(tail.size() - 32, 8) == "APETAGEX") {
        const int64_t size = int64_t(byteAt(tail, tail.size() - 20))
            | int64_t(byteAt(tail, tail.size() - 19)) << 8
            | int64_t(byteAt(tail, tail.size() - 18)) << 16
            | int64_t(byteAt(tail, tail.size() - 17)) << 24;
        const bool hasHeader = byteAt(tail, tail.size() - 9) & 0x80;
        const int64_t tag = size + (hasHeader ? 32 : 0);
        if (tag > tail.size())
            return false;
        tail.chop(int(tag));
    }
    const int64_t end = tail.size();
    for (int64_t at = 0; at + 4 <= end; ++at) {
        std::optional<Mp3Frame> frame = mp3FrameAt(tail, at);
        if (!frame)
            continue;
        int64_t next = at;
        int alike = 0;
        std::optional<Mp3Frame> walked = frame;
        while (walked && walked->key == frame->key) {
            ++alike;
            if (next + walked->length >= end)
                break;
            next += walked->length;
            walked = mp3FrameAt(tail, next);
        }
        if (alike < 4)
            continue;
        // The walk stopped at the last frame: where does it end?
        if (!walked && end - next < 4)
            return byteAt(tail, next) == 0xff; // its header cut short
        if (!walked || walked->key != frame->key)
            return false; // something else follows the frames: not judged
        return next + walked->length > end;
    }
    return false;
}

bool looksLikeMp3(const QString& path, const QByteArray& head)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0
        || head.startsWith("ID3")
        || (head.size() >= 2 && byteAt(head, 0) == 0xff && (byteAt(head, 1) & 0xe0) == 0xe0);
}

} // namespace

bool endsInsideLastPacket(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int64_t fileSize = file.size();
    const QByteArray head = file.read(4 * 204 + 8);
    if (head.size() < 4)
        return false;
    if (const std::optional<int> packet = transportPacketSize(head))
        return fileSize % *packet != 0;
    if (head.startsWith("OggS"))
        return oggEndsInsidePage(file, fileSize);
    if (looksLikeMp3(path, head))
        return mp3EndsInsideFrame(file, fileSize);
    return false;
}

} // namespace platform::media
