#pragma once

#include "platform/media/Asset.h"
#include "platform/media/AssetReaderOutput.h"
#include "platform/media/SampleBufferReader.h"

#include <memory>
#include <vector>

namespace platform::media
{

class ReaderSession;

// A file that ends before the media data its header or index declares (a
// recording cut off, a partial download), read as far as it goes.
struct CutShortSource {
    // "The file “x.wav” ends before the end of its media data (…)."
    QString description;
    // How much of its timeline the file held, from its start to the end of
    // the last packet read (a frame the cut went through may not decode).
    double secondsRead = 0;
};

// Reads the decoded samples of an asset's tracks through its outputs. All
// outputs of one reader share one demuxer; packets for an output that is not
// asking right now wait (within a bound) until it does.
//
// A demux or I/O error, a decode failure that ends the stream, or a file that
// ends before the media data its header declares without holding any of it,
// leaves the reader Failed, never Completed. A file that ends early but
// holds some of its media data is read to its end and Completes; cutShort()
// then says so.
class AssetReader
{
public:
    // How the reader opens the file: probed in full, as the asset was, or,
    // for a reader of one PCM track of an asset that starts at 0, from the
    // header alone (reopenPcmMediaInput), which spares the many short readers
    // of a segmented measurement the probe.
    enum class Opening { probe, pcmHeader };

    // Opens the asset's file anew. Throws MediaException when it cannot.
    // `pcmTrack` is the track a pcmHeader opening reads.
    explicit AssetReader(std::shared_ptr<const Asset> asset, Opening opening = Opening::probe,
        const AssetTrack* pcmTrack = nullptr);
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    const Asset& asset() const { return *asset_; }

    // Before reading starts, one output per track of this asset.
    bool canAddOutput(const AssetReaderOutput& output) const;
    // Throws std::logic_error when canAddOutput() is false.
    void addOutput(std::shared_ptr<AssetReaderOutput> output);
    const std::vector<std::shared_ptr<AssetReaderOutput>>& outputs() const { return outputs_; }

    // Reads only [start, start + duration) of the audio outputs' timelines
    // (an invalid duration: to the end), before reading starts. The demuxer
    // seeks to the start; samples before it are decoded and dropped. Where
    // the container cannot seek to the sample, the first buffer starts later
    // than asked: its presentation time tells.
    void setTimeRange(MediaTime start, MediaTime duration);

    // Opens a decoder for every output. False, with status Failed and an
    // error (decoderNotFound, invalidSourceMedia), when one cannot.
    bool startReading();
    // Stops handing out buffers; status becomes Cancelled.
    void cancelReading();

    AssetReaderStatus status() const;
    std::optional<MediaError> error() const;
    // Set once reading has reached the end of a file that ends early.
    std::optional<CutShortSource> cutShort() const;

private:
    std::shared_ptr<const Asset> asset_;
    std::shared_ptr<ReaderSession> session_;
    std::vector<std::shared_ptr<AssetReaderOutput>> outputs_;
    MediaTime rangeStart_ = MediaTime::zero();
    MediaTime rangeDuration_;
};

} // namespace platform::media
