/*
 * Adapts a `QIODevice` to FFmpeg's custom I/O. The device pointer is the opaque value passed to
 * each callback, which translates read, write and seek results into FFmpeg's error codes.
 */
#include "platform/media/DeviceIO.h"

#include <QIODevice>

namespace platform::media
{

namespace
{

constexpr int kBufferSize = 64 * 1024;

int readDevice(void* opaque, uint8_t* data, int size)
{
    const qint64 read = static_cast<QIODevice*>(opaque)->read(reinterpret_cast<char*>(data), size);
    if (read < 0)
        return AVERROR(EIO);
    // FFmpeg expects `AVERROR_EOF` rather than 0 at the end of input.
    return read == 0 ? AVERROR_EOF : static_cast<int>(read);
}

int writeDevice(void* opaque, uint8_t* data, int size)
{
    const qint64 written
        = static_cast<QIODevice*>(opaque)->write(reinterpret_cast<const char*>(data), size);
    // A short write is treated as a failure.
    return written == size ? size : AVERROR(EIO);
}

int64_t seekDevice(void* opaque, int64_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(opaque);
    // A size query only reports the length and does not move the position.
    if (whence == AVSEEK_SIZE)
        return device->size();
    qint64 target = offset;
    // `AVSEEK_FORCE` is a hint flag and is cleared before reading the mode.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        target += device->pos();
        break;
    case SEEK_END:
        target += device->size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    return target >= 0 && device->seek(target) ? target : AVERROR(EIO);
}

} // namespace

IOContextPtr deviceIO(QIODevice& device, bool writable)
{
    // `avio_alloc_context` takes the buffer, so it comes from `av_malloc`. It is freed here only
    // when the context could not be made.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        return nullptr;
    IOContextPtr io(avio_alloc_context(buffer, kBufferSize, writable ? 1 : 0, &device,
        writable ? nullptr : readDevice, writable ? writeDevice : nullptr, seekDevice));
    if (!io) {
        av_free(buffer);
        return nullptr;
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    return io;
}

} // namespace platform::media
