#include "ConversionEngine/levels/SegmentedLevelAnalysis.h"

#include "ConversionEngine/levels/LevelAnalysisPool.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>

namespace ConversionEngine::SegmentedLevelAnalysis
{

using platform::media::Asset;
using platform::media::AssetReader;
using platform::media::AssetReaderStatus;
using platform::media::AssetReaderTrackOutput;
using platform::media::AssetTrack;
using platform::media::AudioReadSettings;
using platform::media::MediaTime;
using platform::media::SampleBuffer;
using platform::media::SampleFormat;

namespace
{

// Longer than the K-weighting filters (and the resampler's filter) take to
// forget their start, by orders of magnitude.
constexpr double kPrerollSeconds = 0.5;

// How a segment's reading ended.
enum class SegmentEnd {
    whole, // every frame of the segment was measured
    cutShort, // a read error, the end of the data or a stop before its end
    misplaced, // its samples did not come where asked: measure in one pass
};

// Codecs whose every sample sits at a place the container can seek to.
bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

bool stopped(StopFlag stopRequested)
{
    return stopRequested && stopRequested->load();
}

int64_t roundUp(int64_t value, int64_t step)
{
    return (value + step - 1) / step * step;
}

// The track's length in frames at `rate`; −1 when the container does not say.
int64_t trackFrames(const AssetTrack& track, int rate)
{
    const MediaTime duration = track.timeRangeDuration;
    if (!duration.isValid() || duration.value <= 0)
        return -1;
    return av_rescale(duration.value, rate, duration.timescale);
}

int maximumSegmentCount()
{
    // Many more segments than threads: threads take them in order as they
    // come free, so one slowed down by other work leaves the rest of its
    // share to the others, and the last segments, being short, end close
    // together instead of leaving all but one thread idle at the end.
    return 8 * LevelAnalysisPool::threadCount();
}

// Reads one segment as 32-bit float at `rate` (`settings` as the one pass
// reads), handing the pre-roll to `settle` and the segment's own frames to
// `measure`.
template <typename Settle, typename Measure>
SegmentEnd readSegment(const std::shared_ptr<const Asset>& asset, const AssetTrack& track,
    AudioReadSettings settings, int rate, int channels, const Segment& segment,
    StopFlag stopRequested, Settle settle, Measure measure)
{
    AssetReader reader(asset, AssetReader::Opening::pcmHeader, &track);
    auto output = AssetReaderTrackOutput::audio(track, settings);
    if (!reader.canAddOutput(*output))
        return SegmentEnd::misplaced;
    reader.addOutput(output);
    reader.setTimeRange(MediaTime(segment.prerollStart, rate),
        segment.end < 0 ? MediaTime::invalid()
                        : MediaTime(segment.end - segment.prerollStart, rate));
    if (!reader.startReading())
        return SegmentEnd::misplaced;

    int64_t position = segment.prerollStart;
    while (output->status() == AssetReaderStatus::Reading && !stopped(stopRequested)) {
        std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer();
        if (!buffer)
            break;
        if (buffer->kind() != SampleBuffer::Kind::Audio || buffer->byteCount() == 0)
            continue;
        const platform::media::AudioBufferFormat& format = buffer->audioFormat();
        if (format.sampleFormat != SampleFormat::Float32 || format.channels != channels
            || format.sampleRate != rate || buffer->presentationTime() != MediaTime(position, rate))
            return SegmentEnd::misplaced;
        const auto* samples = reinterpret_cast<const float*>(buffer->data());
        const int64_t frames = static_cast<int64_t>(buffer->byteCount() / sizeof(float)) / channels;
        const int64_t settling = std::clamp<int64_t>(segment.start - position, 0, frames);
        if (settling > 0)
            settle(samples, static_cast<size_t>(settling));
        if (frames > settling)
            measure(samples + settling * channels, static_cast<size_t>(frames - settling));
        position += frames;
    }
    if (stopped(stopRequested) || output->status() == AssetReaderStatus::Failed)
        return SegmentEnd::cutShort;
    if (segment.end >= 0 && position < segment.end)
        return SegmentEnd::cutShort;
    return SegmentEnd::whole;
}

// Measures every segment on the level analysis pool. False when they were
// not measured there (no free thread); the errors are those of each segment.
template <typename Measure>
bool measureAll(const std::vector<Segment>& segments, std::vector<SegmentEnd>& ends,
    std::vector<std::exception_ptr>& errors, StopFlag stopRequested, Measure measureSegment)
{
    const int count = static_cast<int>(segments.size());
    ends.assign(segments.size(), SegmentEnd::cutShort);
    errors.assign(segments.size(), nullptr);
    return LevelAnalysisPool::runShared(count, [&](int index) {
        if (stopped(stopRequested))
            return;
        try {
            ends[size_t(index)] = measureSegment(index);
        } catch (...) {
            errors[size_t(index)] = std::current_exception();
        }
    });
}

} // namespace

std::vector<Segment> plan(int64_t totalFrames, int64_t alignment, int64_t minimumFrames,
    int64_t prerollFrames, int maximumCount)
{
    alignment = std::max<int64_t>(1, alignment);
    const std::vector<Segment> whole { Segment { 0, 0, -1 } };
    if (totalFrames <= 0 || maximumCount < 2)
        return whole;
    // Whole multiples of the alignment, none shorter than the minimum.
    const int64_t shortest = roundUp(std::max<int64_t>(1, minimumFrames), alignment);
    const int64_t count = std::min<int64_t>(maximumCount, totalFrames / shortest);
    if (count < 2)
        return whole;
    const int64_t length = totalFrames / count / alignment * alignment;
    if (length <= 0)
        return whole;
    const int64_t preroll = roundUp(std::max<int64_t>(0, prerollFrames), alignment);
    std::vector<Segment> segments;
    for (int64_t index = 0; index < count; ++index) {
        const int64_t start = index * length;
        segments.push_back(Segment { std::max<int64_t>(0, start - preroll), start,
            index + 1 < count ? start + length : -1 });
    }
    return segments;
}

std::optional<IntegratedLoudnessAnalyzer::Result> measureLoudness(
    const std::shared_ptr<const Asset>& asset, const AssetTrack& track, StopFlag stopRequested,
    double minimumSegmentSeconds)
{
    const int rate = track.sampleRate;
    const int channels = track.channelCount;
    if (!isPcm(track.codecId) || !KWeightingFilter::supportsSampleRate(rate) || channels < 1)
        return std::nullopt;
    const auto subBlock = static_cast<int64_t>(KWeightedSubBlockMeter::subBlockLengthFor(rate));
    const std::vector<Segment> segments
        = plan(trackFrames(track, rate), subBlock, std::llround(minimumSegmentSeconds * rate),
            std::llround(kPrerollSeconds * rate), maximumSegmentCount());
    if (segments.size() < 2)
        return std::nullopt;

    AudioReadSettings settings;
    settings.sampleFormat = SampleFormat::Float32;
    std::vector<std::optional<KWeightedSubBlockMeter>> meters(segments.size());
    std::vector<SegmentEnd> ends;
    std::vector<std::exception_ptr> errors;
    const bool measured = measureAll(segments, ends, errors, stopRequested, [&](int index) {
        KWeightedSubBlockMeter& meter = meters[size_t(index)].emplace(rate, channels);
        return readSegment(
            asset, track, settings, rate, channels, segments[size_t(index)], stopRequested,
            [&](const float* samples, size_t frames) { meter.settle(samples, frames); },
            [&](const float* samples, size_t frames) { meter.addFrames(samples, frames); });
    });
    if (!measured)
        return std::nullopt;

    IntegratedLoudnessAnalyzer analyzer(rate, channels);
    for (size_t index = 0; index < segments.size(); ++index) {
        if (errors[index])
            std::rethrow_exception(errors[index]);
        if (ends[index] == SegmentEnd::misplaced)
            return std::nullopt;
        if (meters[index])
            analyzer.appendSegment(*meters[index]);
        if (ends[index] != SegmentEnd::whole)
            break;
    }
    return analyzer.result();
}

std::optional<PeakLevelMeter::Level> measurePeak(const std::shared_ptr<const Asset>& asset,
    const AssetTrack& track, int sampleRate, StopFlag stopRequested, double minimumSegmentSeconds)
{
    const int trackRate = track.sampleRate;
    const int rate = sampleRate > 0 ? sampleRate : trackRate;
    const int channels = track.channelCount;
    if (!isPcm(track.codecId) || trackRate <= 0 || channels < 1)
        return std::nullopt;
    // Segment starts that are whole samples both of the track and of the
    // measured (resampled) timeline, so that every segment's resampler runs
    // in the same phase as one resampler over the whole track.
    const int64_t alignment = rate / std::gcd(rate, trackRate);
    const std::vector<Segment> segments
        = plan(trackFrames(track, rate), alignment, std::llround(minimumSegmentSeconds * rate),
            std::llround(kPrerollSeconds * rate), maximumSegmentCount());
    if (segments.size() < 2)
        return std::nullopt;

    AudioReadSettings settings;
    settings.sampleFormat = SampleFormat::Float32;
    settings.sampleRate = sampleRate;
    std::vector<PeakLevelMeter> meters(segments.size());
    std::vector<SegmentEnd> ends;
    std::vector<std::exception_ptr> errors;
    const bool measured = measureAll(segments, ends, errors, stopRequested, [&](int index) {
        PeakLevelMeter& meter = meters[size_t(index)];
        return readSegment(
            asset, track, settings, rate, channels, segments[size_t(index)], stopRequested,
            [](const float*, size_t) {},
            [&](const float* samples, size_t frames) {
                meter.addSamples(samples, frames * size_t(channels));
            });
    });
    if (!measured)
        return std::nullopt;

    PeakLevelMeter merged;
    for (size_t index = 0; index < segments.size(); ++index) {
        if (errors[index])
            std::rethrow_exception(errors[index]);
        if (ends[index] == SegmentEnd::misplaced)
            return std::nullopt;
        const float peak = meters[index].level().linearPeak;
        merged.addSamples(&peak, 1);
        if (ends[index] != SegmentEnd::whole)
            break;
    }
    return merged.level();
}

} // namespace ConversionEngine::SegmentedLevelAnalysis
