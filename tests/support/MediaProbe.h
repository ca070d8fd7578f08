#pragma once

#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Reads media files back the way a user's tools would, with plain FFmpeg
// calls and nothing of the program's own media layer, so that tests of the
// writer check it against an independent reader.
namespace testsupport
{

using Tags = QMap<QString, QString>;

struct ProbedStream {
    int index = -1;
    int id = 0; // the container's own number for it (a QuickTime or MP4 track ID)
    QString mediaType; // "audio", "video", "data", ...
    QString codecName; // "aac", "h264", "prores", "pcm_s24be", ...
    QString codecTag; // four characters ("hvc1", "apcn"), empty when none
    int profile = -99; // FF_PROFILE_*; -99 when unknown
    QString profileName;
    // Video
    QString pixelFormat;
    int width = 0;
    int height = 0;
    double averageFrameRate = 0;
    std::optional<double> rotation; // degrees counterclockwise, from the display matrix
    QString colorPrimaries; // "bt709", ... ; "unknown" when untagged
    QString colorTransfer;
    QString colorMatrix;
    // Audio
    int sampleRate = 0;
    int channels = 0;
    QString channelLayout; // FFmpeg's name: "stereo", "5.1(side)", "7.1(wide)", ...
    int bitsPerCodedSample = 0;
    int bitsPerRawSample = 0;
    QString sampleFormat;
    int initialPadding = 0;
    // Both
    double duration = 0; // seconds; 0 when the stream gives none
    int64_t frameCount = 0;
    Tags tags;
};

struct ProbeResult {
    QString error; // empty when the file was read
    QString formatName;
    double duration = 0;
    Tags tags;
    std::vector<ProbedStream> streams;

    bool ok() const { return error.isEmpty(); }
    // The first stream of a media type, or nullptr.
    const ProbedStream* first(const QString& mediaType) const;
};

ProbeResult probe(const QString& path);

// The first audio stream decoded to interleaved float at its own rate.
struct DecodedAudio {
    QString error;
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    bool ok() const { return error.isEmpty(); }
    int64_t frames() const
    {
        return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
    // Root mean square and peak of one channel.
    double rms(int channel) const;
    double peak(int channel) const;
};

// `asStored`: every sample the packets decode to, in the order stored,
// priming included: no edit list applied and nothing skipped.
DecodedAudio decodeAudio(const QString& path, bool asStored = false);

// The first video stream decoded: presentation times in seconds (in
// presentation order) and the mean of the first plane of every picture.
struct DecodedVideo {
    QString error;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    std::vector<double> timestamps;
    std::vector<double> meanLuma;

    bool ok() const { return error.isEmpty(); }
    size_t frameCount() const { return timestamps.size(); }
};

DecodedVideo decodeVideo(const QString& path);

} // namespace testsupport
