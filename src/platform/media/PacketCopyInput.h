#pragma once

#include "platform/media/AssetTrack.h"
#include "platform/media/AssetWriterInput.h"

#include <memory>

namespace platform::media
{

// An input of an AssetWriter that copies a source track's compressed packets
// unchanged, without decoding or encoding them: the output stream is
// described by the track's own parameters (the muxer picks its tag), and each
// appended Packet buffer is written as it is, its times moved by the session
// start as the encoding inputs move theirs. A packet that ends before the
// session start is dropped; one that reaches past it is kept whole, since a
// compressed packet cannot be cut (the container's edit list hides the part
// before the start).
class PacketCopyInput final : public AssetWriterInput
{
public:
    ~PacketCopyInput() override;

private:
    friend class AssetWriter;
    PacketCopyInput(AssetWriter& writer, const AssetTrack& track);

    SampleBuffer::Kind acceptedKind() const override;
    void open(AssetFileType fileType, bool globalHeader) override;
    void describeStream(AVStream* stream) const override;
    bool encode(const SampleBuffer& buffer, MediaTime sessionStart) override;
    void drain() override;

    // A time as ticks of timeBase_, rounded to the nearest.
    int64_t ticks(MediaTime time) const;

    std::shared_ptr<const AVCodecParameters> parameters_;
    AVRational timeBase_; // of the packets handed to the muxer
    int64_t lastDts_ = AV_NOPTS_VALUE;
};

} // namespace platform::media
