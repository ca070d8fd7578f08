#include "ConversionEngine/audio/StreamingBufferProcessor.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "platform/foundation/Logging.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ConversionEngine
{

using platform::foundation::Clock;
using platform::media::MediaError;
using platform::media::MediaException;
using platform::media::SampleBuffer;
using platform::media::SampleBufferReader;

namespace
{

// Blocks the calling thread for `seconds`, waking at once on a stop request.
void blockingPause(double seconds, const std::stop_token& stop)
{
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    wakeUp.wait_for(lock, stop, std::chrono::duration<double>(seconds), [] { return false; });
}

} // namespace

StreamingBufferProcessor::StreamingBufferProcessor(
    MemoryManager& memoryManager, int bufferSize, Clock& clock, PauseFunction pause)
    : memoryManager_(memoryManager)
    , bufferSize_(bufferSize)
    , clock_(clock)
    , pause_(pause ? std::move(pause) : PauseFunction(blockingPause))
{
}

bool StreamingBufferProcessor::pauseIfThrottled(
    ThrottleEpisode& episode, const std::stop_token& stop)
{
    if (!memoryManager_.shouldThrottleProcessing()) {
        episode = {};
        return false;
    }
    if (episode.gaveUp)
        return false;

    const QDateTime now = clock_.now();
    if (!episode.startedAt)
        episode.startedAt = now;
    const double waited = static_cast<double>(episode.startedAt->msecsTo(now)) / 1000.0;
    if (waited >= maximumThrottleWait) {
        // Usage that waiting cannot bring down (our own buffers, a flag that is
        // never lowered) must not stall the conversion for good.
        qCWarning(lcStreamingProcessor,
            "Memory pressure persists after %.1f s - continuing without throttling", waited);
        episode.gaveUp = true;
        return false;
    }

    qCInfo(lcStreamingProcessor, "Throttling processing due to memory pressure");
    pause_(throttlePause, stop);
    throwIfCancelled(stop);
    return true;
}

SharedSampleBuffer StreamingBufferProcessor::nextBuffer(SampleBufferReader& reader)
{
    // An undecodable packet (an invalid buffer) still goes to the processing
    // operation; only the reader's "no more buffers" marks the end.
    std::optional<SampleBuffer> buffer = reader.copyNextSampleBuffer();
    if (!buffer)
        return nullptr;
    return std::make_shared<SampleBuffer>(std::move(*buffer));
}

void StreamingBufferProcessor::checkReaderFinished(
    const SampleBufferReader& reader, const std::stop_token& stop) const
{
    throwIfCancelled(stop);
    switch (reader.status()) {
    case platform::media::AssetReaderStatus::Failed: {
        // Partial results would pass for a whole file; report the reader's failure.
        MediaError error = reader.error().value_or(MediaError { platform::media::kMediaErrorDomain,
            platform::media::MediaErrorCode::unknown,
            QStringLiteral("The sample buffer reader failed."), std::nullopt });
        qCCritical(lcStreamingProcessor, "Reading failed: %s", qUtf8Printable(error.description));
        throw MediaException(std::move(error));
    }
    case platform::media::AssetReaderStatus::Cancelled:
        throwCancelled();
    case platform::media::AssetReaderStatus::Unknown:
    case platform::media::AssetReaderStatus::Reading:
    case platform::media::AssetReaderStatus::Completed:
        break;
    }
}

void StreamingBufferProcessor::throwIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throwCancelled();
}

void StreamingBufferProcessor::throwCancelled()
{
    throw ConversionError::cancelled();
}

} // namespace ConversionEngine
