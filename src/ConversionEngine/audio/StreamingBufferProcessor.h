#pragma once

#include "ConversionEngine/progress/MemoryManager.h"
#include "platform/foundation/Clock.h"
#include "platform/media/SampleBuffer.h"
#include "platform/media/SampleBufferReader.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

namespace ConversionEngine
{

// Pulls the buffers of one track from a reader, one at a time, hands each to
// a processing operation and collects what it returns. Every buffer is counted
// as active by the memory manager while it is processed and offered to its
// pool afterwards; while the manager asks for throttling the processor pauses
// (100 ms at a time, for a bounded while) before reading on.
//
// Runs on the calling thread, which should be a worker: it blocks while it
// reads, processes and pauses.
class StreamingBufferProcessor
{
public:
    static constexpr double throttlePause = 0.1; // seconds per pause
    static constexpr double maximumThrottleWait = 10.0; // seconds before reading on regardless

    // Waits `seconds`, returning early when `stop` is requested.
    using PauseFunction = std::function<void(double seconds, const std::stop_token& stop)>;

    // `bufferSize` is kept for callers that size their work by it. The clock
    // measures how long throttling has lasted; `pause` defaults to blocking the
    // calling thread.
    StreamingBufferProcessor(MemoryManager& memoryManager, int bufferSize,
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        PauseFunction pause = {});

    int bufferSize() const { return bufferSize_; }

    // Reads while the reader's status is Reading and returns the processing
    // results that are not empty, in buffer order. `process` takes a
    // `const SampleBuffer&` and returns a std::optional of the result type.
    //
    // Throws what `process` throws, the reader's error as a
    // platform::media::MediaException when the reader ends failed, and
    // ConversionError::cancelled() when `stop` is requested or the reader ends
    // cancelled. No buffer stays counted as active after a throw.
    template <typename Process>
    auto processFileInChunks(platform::media::SampleBufferReader& reader, Process&& process,
        std::stop_token stop = {}) -> std::vector<typename std::invoke_result_t<Process&,
        const platform::media::SampleBuffer&>::value_type>;

private:
    // One stretch of throttling: when it began, and whether it outlasted the bound.
    struct ThrottleEpisode {
        std::optional<QDateTime> startedAt;
        bool gaveUp = false;
    };

    // Pauses once when the memory manager asks for throttling; returns true when it did.
    bool pauseIfThrottled(ThrottleEpisode& episode, const std::stop_token& stop);
    // The next buffer, or null at the end of the reader.
    SharedSampleBuffer nextBuffer(platform::media::SampleBufferReader& reader);
    // Throws when the reader did not end cleanly or the caller cancelled.
    void checkReaderFinished(
        const platform::media::SampleBufferReader& reader, const std::stop_token& stop) const;
    static void throwIfCancelled(const std::stop_token& stop);
    [[noreturn]] static void throwCancelled();

    MemoryManager& memoryManager_;
    const int bufferSize_;
    platform::foundation::Clock& clock_;
    PauseFunction pause_;
};

template <typename Process>
auto StreamingBufferProcessor::processFileInChunks(
    platform::media::SampleBufferReader& reader, Process&& process, std::stop_token stop)
    -> std::vector<
        typename std::invoke_result_t<Process&, const platform::media::SampleBuffer&>::value_type>
{
    using Outcome = std::invoke_result_t<Process&, const platform::media::SampleBuffer&>;
    using Result = typename Outcome::value_type;
    static_assert(std::is_same_v<Outcome, std::optional<Result>>,
        "the processing operation returns a std::optional");

    std::vector<Result> results;
    ThrottleEpisode episode;
    while (reader.status() == platform::media::AssetReaderStatus::Reading) {
        throwIfCancelled(stop);
        if (pauseIfThrottled(episode, stop))
            continue;
        SharedSampleBuffer buffer = nextBuffer(reader);
        if (!buffer)
            break;
        memoryManager_.trackBuffer(buffer);
        try {
            std::optional<Result> result = process(std::as_const(*buffer));
            if (result)
                results.push_back(std::move(*result));
        } catch (...) {
            memoryManager_.releaseBuffer(buffer);
            throw;
        }
        memoryManager_.releaseBuffer(buffer);
    }
    checkReaderFinished(reader, stop);
    return results;
}

} // namespace ConversionEngine
