#pragma once

#include "platform/media/MediaError.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct AVCodecContext;
struct SwrContext;
struct AVFrame;
struct AVPacket;

namespace platform::media::heaac
{

// The AAC-LC core of an HE-AAC stream: the full-rate input resampled to half
// the rate and coded by FFmpeg's native AAC encoder. Packets come out in
// order; packet j decodes to core frame j − 1 (the encoder's own delay).
class CoreEncoder
{
public:
    struct Settings {
        int outputRate = 0; // the full rate; the core runs at half of it
        int channels = 0;
        int64_t bitRate = 0;
        int cutoffHz = 0; // highest frequency the core needs to code
    };

    static std::unique_ptr<CoreEncoder> create(const Settings& settings, MediaError* error);
    ~CoreEncoder();
    CoreEncoder(const CoreEncoder&) = delete;
    CoreEncoder& operator=(const CoreEncoder&) = delete;

    // Delay of the encoder/decoder pair in core samples.
    int coreDelay() const;
    int64_t bitRate() const;

    // Full-rate planar input. Throws MediaException when FFmpeg fails.
    void push(const float* const* planar, int frames);
    // Ends the input: what the resampler still holds is coded, followed by
    // silence up to `totalCoreFrames` frames of 1024 core samples, then the
    // encoder is drained.
    void finish(int64_t totalCoreFrames);
    // Packets ready so far, oldest first.
    std::optional<std::vector<uint8_t>> takePacket();
    int64_t coreFramesSent() const { return framesSent_; }

private:
    CoreEncoder() = default;
    void encodeBufferedFrames();
    void sendFrame(const std::vector<std::vector<float>>& planar, int offset);
    void receivePackets();

    struct Ffmpeg;
    std::unique_ptr<Ffmpeg> ff_;
    int channels_ = 0;
    std::vector<std::vector<float>> pending_; // resampled, not yet coded
    std::deque<std::vector<uint8_t>> packets_;
    int64_t framesSent_ = 0;
};

} // namespace platform::media::heaac
