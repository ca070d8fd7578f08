#include "platform/media/PresentedSound.h"

#include "platform/media/FFmpegPtr.h"
#include "platform/media/FirstPictures.h"

#include <QFile>

namespace platform::media
{

namespace
{

// Encoder priming takes a packet or two; a stream with many more packets
// than that before its first sample is taken to have none.
constexpr int kPacketLimit = 64;

} // namespace

bool presentsSound(const QString& path, int streamIndex)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return false;
    InputContextPtr format(opened);
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= format->nb_streams
        || format->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return false;
    bool found = false;
    decodeFirstPictures(format.get(), streamIndex, kPacketLimit, [&](const AVFrame& frame) {
        found = frame.nb_samples > 0;
        return !found;
    });
    return found;
}

} // namespace platform::media
