#pragma once

#include "platform/media/AssetWriterInput.h"
#include "platform/media/VideoOutputSettings.h"

#include <memory>

namespace platform::media
{

class VideoFrameConverter;

// The video input of an AssetWriter. Appended buffers carry decoded pictures
// (AVFrames), ideally already in pixelFormat() at the output size; others
// are converted. The same picture may be appended again at a later time
// (frame repetition). Times must increase; a picture timed at or before the
// previous one is moved one tick after it.
class VideoEncoderInput final : public AssetWriterInput
{
public:
    ~VideoEncoderInput() override;

    const VideoOutputSettings& outputSettings() const { return settings_; }
    AVPixelFormat pixelFormat() const { return settings_.pixelFormat(); }
    int width() const { return settings_.width; }
    int height() const { return settings_.height; }

private:
    friend class AssetWriter;
    VideoEncoderInput(AssetWriter& writer, const VideoOutputSettings& settings);

    void open(AssetFileType fileType, bool globalHeader) override;
    void describeStream(AVStream* stream) const override;
    bool encode(const SampleBuffer& buffer, MediaTime sessionStart) override;
    void drain() override;

    FramePtr encoderFrame(const AVFrame* picture);
    void sendAndDrain(const AVFrame* frame);
    void repairDecodeTime(AVPacket* packet);

    VideoOutputSettings settings_;
    CodecContextPtr context_;
    std::unique_ptr<VideoFrameConverter> converter_;
    int64_t firstPts_ = 0;
    int64_t lastPts_ = 0;
    int64_t lastDts_ = 0;
    int64_t dtsCorrection_ = 0; // 0: the encoder's decode times were sound so far
    bool anyPacket_ = false;
    int64_t frameTicks_ = 0; // one frame's duration in the time base
    bool anyFrame_ = false;
};

} // namespace platform::media
