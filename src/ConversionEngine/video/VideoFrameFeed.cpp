/*
 * Pulls samples from the reader one at a time and passes each decodable one to the frame-rate
 * converter, queueing whatever output frames it releases; peek and pop then serve that queue in
 * order. At the end of the source the converter is flushed once, and a failed reader becomes an
 * engine error instead of an early end.
 */
#include "ConversionEngine/video/VideoFrameFeed.h"

#include "ConversionEngine/ConsoleText.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/errors/ErrorHandler.h"
#include "platform/foundation/Console.h"

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::media::AssetReaderStatus;
using platform::media::SampleBuffer;

namespace
{

// Only the first few samples are announced, never a line per frame.
constexpr int64_t announcedSamples = 3;

} // namespace

VideoFrameFeed::VideoFrameFeed(platform::media::SampleBufferReader& reader, Converter converter)
    : reader_(reader)
    , converter_(std::move(converter))
{
}

const VideoFrameFeed::Frame* VideoFrameFeed::peek()
{
    // One sample may release no frame or several, so reading goes on until something is queued or
    // the source is exhausted.
    while (ready_.empty()) {
        if (!readMore())
            return nullptr;
    }
    return &ready_.front();
}

void VideoFrameFeed::pop()
{
    if (!ready_.empty())
        ready_.pop_front();
}

bool VideoFrameFeed::readMore()
{
    if (sourceDone_)
        return false;
    std::optional<SampleBuffer> sample = reader_.copyNextSampleBuffer();
    if (!sample) {
        if (reader_.status() == AssetReaderStatus::Failed) {
            throw reader_.error()
                ? ErrorHandler::handleAVError(*reader_.error())
                : ConversionError::conversionFailed(QStringLiteral("Reading the video failed"));
        }
        // This call still returns true after the flush, so peek looks at the queue once more; only
        // the next call, with sourceDone_ set, reports the end.
        sourceDone_ = true;
        for (Frame& frame : converter_.finish())
            ready_.push_back(std::move(frame));
        return true;
    }

    ++samplesRead_;
    if (samplesRead_ <= announcedSamples) {
        Console::line(QStringLiteral("🎬 Read video sample #") + QString::number(samplesRead_)
            + QStringLiteral(" at PTS: ") + shortestText(sample->presentationTime().seconds())
            + QStringLiteral("s"));
    }
    if (!sample->isValid() || !sample->frame()) {
        Console::line(QStringLiteral("⚠️ Failed to get pixel buffer from sample #")
            + QString::number(samplesRead_));
        return true;
    }
    for (Frame& frame : converter_.push(*sample, sample->presentationTime(), sample->duration()))
        ready_.push_back(std::move(frame));
    return true;
}

} // namespace ConversionEngine
