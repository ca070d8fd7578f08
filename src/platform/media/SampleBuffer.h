#pragma once

#include "platform/media/MediaTime.h"
#include "platform/media/UnsoundSamples.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace platform::media
{

enum class SampleFormat {
    Int16, // signed 16-bit, interleaved
    Float32, // 32-bit float, interleaved, nominal range −1…1
};

inline int bytesPerSample(SampleFormat format)
{
    return format == SampleFormat::Int16 ? 2 : 4;
}

struct AudioBufferFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleFormat sampleFormat = SampleFormat::Float32;
    uint64_t channelLayoutMask = 0; // AV_CH_* bits; 0 means the default order for `channels`

    int bytesPerFrame() const { return channels * bytesPerSample(sampleFormat); }
    bool operator==(const AudioBufferFormat&) const = default;
};

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// One unit of media handed from a reader to a writer: a run of interleaved
// PCM frames, one decoded picture, or one compressed packet copied as it is.
// An invalid buffer stands for a packet that could not be decoded; it carries
// a timestamp and nothing else.
class SampleBuffer
{
public:
    enum class Kind { Invalid, Audio, Video, Packet };

    static SampleBuffer invalid(MediaTime presentationTime = MediaTime::invalid())
    {
        SampleBuffer buffer;
        buffer.presentationTime_ = presentationTime;
        return buffer;
    }

    static SampleBuffer audio(
        const AudioBufferFormat& format, std::vector<uint8_t> bytes, MediaTime presentationTime)
    {
        SampleBuffer buffer;
        buffer.kind_ = Kind::Audio;
        buffer.audioFormat_ = format;
        buffer.bytes_ = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        buffer.presentationTime_ = presentationTime;
        const int frames = buffer.frameCount();
        buffer.duration_
            = format.sampleRate > 0 ? MediaTime(frames, format.sampleRate) : MediaTime::invalid();
        return buffer;
    }

    // Takes a reference to `frame`; the buffer shares the picture, never copies it.
    static SampleBuffer video(const AVFrame* frame, MediaTime presentationTime, MediaTime duration)
    {
        SampleBuffer buffer;
        buffer.kind_ = Kind::Video;
        AVFrame* ref = av_frame_clone(frame);
        buffer.frame_ = std::shared_ptr<AVFrame>(ref, FrameDeleter());
        buffer.presentationTime_ = presentationTime;
        buffer.duration_ = duration;
        return buffer;
    }

    // Takes a reference to `packet` (its data, side data and flags); the
    // buffer shares the payload, never copies it. The packet's own times are
    // left as they were: the buffer's times are the ones that count.
    static SampleBuffer packet(const AVPacket* packet, MediaTime presentationTime,
        MediaTime decodeTime, MediaTime duration)
    {
        SampleBuffer buffer;
        buffer.kind_ = Kind::Packet;
        AVPacket* ref = av_packet_clone(packet);
        if (!ref)
            throw std::bad_alloc();
        buffer.packet_ = std::shared_ptr<AVPacket>(ref, PacketDeleter());
        buffer.presentationTime_ = presentationTime;
        buffer.decodeTime_ = decodeTime;
        buffer.duration_ = duration;
        return buffer;
    }

    Kind kind() const { return kind_; }
    bool isValid() const { return kind_ != Kind::Invalid; }
    MediaTime presentationTime() const { return presentationTime_; }
    MediaTime duration() const { return duration_; }
    void setPresentationTime(MediaTime time) { presentationTime_ = time; }
    void setDuration(MediaTime time) { duration_ = time; }

    // Audio
    const AudioBufferFormat& audioFormat() const { return audioFormat_; }
    int frameCount() const
    {
        const int bpf = audioFormat_.bytesPerFrame();
        return bytes_ && bpf > 0 ? static_cast<int>(bytes_->size() / static_cast<size_t>(bpf)) : 0;
    }
    const uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }
    size_t byteCount() const { return bytes_ ? bytes_->size() : 0; }
    // Writable samples; copies first when another buffer shares them.
    uint8_t* mutableData()
    {
        if (!bytes_)
            return nullptr;
        if (bytes_.use_count() > 1)
            bytes_ = std::make_shared<std::vector<uint8_t>>(*bytes_);
        return bytes_->data();
    }

    // What the reader set aside (wrote as silence) in the samples it decoded
    // since the buffer before (UnsoundSamples).
    UnsoundSamples setAside() const { return setAside_; }
    void setSetAside(UnsoundSamples setAside) { setAside_ = setAside; }

    // Video
    const AVFrame* frame() const { return frame_.get(); }

    // Packet
    const AVPacket* packet() const { return packet_.get(); }
    // When the packet is decoded; invalid when the source does not say.
    MediaTime decodeTime() const { return decodeTime_; }

private:
    Kind kind_ = Kind::Invalid;
    MediaTime presentationTime_;
    MediaTime duration_;
    AudioBufferFormat audioFormat_;
    std::shared_ptr<std::vector<uint8_t>> bytes_;
    UnsoundSamples setAside_;
    std::shared_ptr<AVFrame> frame_;
    MediaTime decodeTime_;
    std::shared_ptr<AVPacket> packet_;
};

} // namespace platform::media
