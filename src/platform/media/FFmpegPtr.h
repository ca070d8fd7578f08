#pragma once

#include "platform/media/SampleBuffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <memory>

// Owners for FFmpeg objects: each one frees its object with the library's own
// function, so no path through the reader or the writer leaks one.
// (FramePtr and PacketPtr live in SampleBuffer.h.)
namespace platform::media
{

struct InputContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct SwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;

struct CodecParametersDeleter {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;

// An output format context whose I/O is owned elsewhere (OutputFile).
struct OutputFormatContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
using OutputFormatContextPtr = std::unique_ptr<AVFormatContext, OutputFormatContextDeleter>;

struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

struct IOContextDeleter {
    void operator()(AVIOContext* io) const
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IOContextPtr = std::unique_ptr<AVIOContext, IOContextDeleter>;

// An AVDictionary* that frees itself; pass `slot()` where FFmpeg wants an
// AVDictionary** (FFmpeg may replace or free the dictionary it points to).
class DictionaryHolder
{
public:
    DictionaryHolder() = default;
    DictionaryHolder(const DictionaryHolder&) = delete;
    DictionaryHolder& operator=(const DictionaryHolder&) = delete;
    ~DictionaryHolder() { av_dict_free(&dictionary_); }

    AVDictionary** slot() { return &dictionary_; }
    AVDictionary* get() const { return dictionary_; }
    int count() const { return av_dict_count(dictionary_); }

private:
    AVDictionary* dictionary_ = nullptr;
};

// FFmpeg's text for an AVERROR code.
inline QString ffmpegErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

} // namespace platform::media
