/*
 * Drives StreamingBufferProcessor::processFileInChunks with a scripted FakeReader that hands out
 * numbered buffers. The MemoryManager under it runs on a TestClock with a pressure source that
 * only a test's trigger() sets, and the pause callback advances that clock instead of sleeping.
 * Each test sets up pressure, a stop token or a reader outcome before the call. It then checks the
 * results, how many reads happened and when, and that the manager's stats show no buffer left
 * active. The onPause hook lets a test act between pauses, for example to re-trigger pressure or
 * to request a stop.
 */
#include "ConversionEngine/audio/StreamingBufferProcessor.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace ConversionEngine;
using enginetests::LogCapture;
using platform::foundation::ManualMemoryPressureSource;
using platform::foundation::TestClock;
using platform::media::AssetReaderStatus;
using platform::media::MediaError;
using platform::media::MediaException;
using platform::media::MediaTime;
using platform::media::SampleBuffer;
using platform::media::SampleBufferReader;

namespace
{

// A buffer's presentation time is its index times this value at timescale 48000, so indexOf can
// recover the index by dividing; for example, buffer 3 starts at 3072/48000.
constexpr int kFramesPerBuffer = 1024;

// Hands out `count` audio buffers numbered by their time, then ends as told.
class FakeReader final : public SampleBufferReader
{
public:
    FakeReader(TestClock& clock, int count)
        : clock_(clock)
        , count_(count)
    {
    }

    // startStatus is reported until copyNextSampleBuffer has returned nothing, and endStatus and
    // endError after that, so a reader can seem fine while reading and fail or cancel only at the
    // end.
    AssetReaderStatus startStatus = AssetReaderStatus::Reading;
    AssetReaderStatus endStatus = AssetReaderStatus::Completed;
    std::optional<MediaError> endError;
    // -1 matches no index, so every buffer decodes unless a test sets this.
    int undecodableAt = -1; // index of a packet that cannot be decoded

    std::optional<SampleBuffer> copyNextSampleBuffer() override
    {
        // Every call is logged, including the final empty one that finds the end, so eight buffers
        // give nine reads when the processor reads to the end.
        readTimes.push_back(clock_.now());
        if (next_ >= count_) {
            finished_ = true;
            return std::nullopt;
        }
        const MediaTime time(static_cast<int64_t>(next_) * kFramesPerBuffer, 48000);
        // next_ still advances for the undecodable packet, so the buffers after it keep their own
        // indexes and times.
        const bool undecodable = next_ == undecodableAt;
        ++next_;
        if (undecodable)
            return SampleBuffer::invalid(time);
        // 1024 mono Int16 frames need 2048 zero bytes.
        return SampleBuffer::audio({ 48000, 1, platform::media::SampleFormat::Int16, 0 },
            std::vector<uint8_t>(kFramesPerBuffer * 2), time);
    }
    AssetReaderStatus status() const override { return finished_ ? endStatus : startStatus; }
    std::optional<MediaError> error() const override { return finished_ ? endError : std::nullopt; }

    std::vector<QDateTime> readTimes;

private:
    TestClock& clock_;
    int count_;
    int next_ = 0;
    bool finished_ = false;
};

// This inverts the time set in copyNextSampleBuffer and only holds because the value is counted in
// frames at 48000.
int indexOf(const SampleBuffer& buffer)
{
    return static_cast<int>(buffer.presentationTime().value / kFramesPerBuffer);
}

class StreamingProcessorTest : public ::testing::Test
{
protected:
    StreamingProcessorTest()
    {
        // Only a raw pointer is kept because ownership moves into the environment and then into
        // the manager; it stays valid as long as the manager does.
        auto source = std::make_unique<ManualMemoryPressureSource>();
        pressure = source.get();
        MemoryManager::Environment environment;
        environment.clock = &clock;
        environment.pressureSource = std::move(source);
        // Resident memory reads as zero, so in these tests pressure comes only from trigger() on
        // the manual source.
        environment.residentMemory = [] { return uint64_t(0); };
        manager = std::make_unique<MemoryManager>(50, 20, std::move(environment));
    }

    // Pauses pass on the test clock; `onPause` runs after each.
    StreamingBufferProcessor makeProcessor(std::function<void()> onPause = {})
    {
        // Each pause is counted and moves the test clock by the requested seconds, so a wait for
        // the pressure flag to fall ends at once in real time; the stop token is not looked at
        // here.
        return StreamingBufferProcessor(
            *manager, 4096, clock, [this, onPause](double seconds, const std::stop_token&) {
                ++pauses;
                clock.advance(seconds);
                if (onPause)
                    onPause();
            });
    }

    // An operation that keeps every buffer's index, for tests that only care about reading.
    static std::optional<int> everyIndex(const SampleBuffer& buffer) { return indexOf(buffer); }

    // Captures this category's messages so the throttling logs and warnings can be counted.
    LogCapture log { QStringLiteral("quorvane.StreamingProcessor") };
    TestClock clock;
    ManualMemoryPressureSource* pressure = nullptr;
    std::unique_ptr<MemoryManager> manager;
    int pauses = 0;
};

} // namespace

TEST_F(StreamingProcessorTest, ReturnsTheNonEmptyResultsInBufferOrder)
{
    FakeReader reader(clock, 60);
    auto processor = makeProcessor();
    int calls = 0;
    const std::vector<int> results = processor.processFileInChunks(
        reader, [&](const SampleBuffer& buffer) -> std::optional<int> {
            ++calls;
            EXPECT_EQ(manager->getMemoryStats().activeBuffers, 1); // one buffer in flight
            const int index = indexOf(buffer);
            return index % 2 == 0 ? std::optional<int>(index) : std::nullopt;
        });

    std::vector<int> expected;
    for (int i = 0; i < 60; i += 2)
        expected.push_back(i);
    EXPECT_EQ(results, expected);
    EXPECT_EQ(calls, 60);
    const MemoryStats stats = manager->getMemoryStats();
    EXPECT_EQ(stats.activeBuffers, 0);
    EXPECT_EQ(stats.bufferPoolSize, 50); // the first fifty processed buffers stay pooled
    EXPECT_EQ(pauses, 0);
}

TEST_F(StreamingProcessorTest, AReaderThatIsNotReadingGivesNothing)
{
    for (auto status : { AssetReaderStatus::Unknown, AssetReaderStatus::Completed }) {
        FakeReader reader(clock, 5);
        reader.startStatus = status;
        auto processor = makeProcessor();
        EXPECT_TRUE(processor.processFileInChunks(reader, everyIndex).empty());
        // No read time proves copyNextSampleBuffer was never called once the status was not
        // Reading.
        EXPECT_TRUE(reader.readTimes.empty());
    }
}

TEST_F(StreamingProcessorTest, UndecodablePacketsReachTheOperation)
{
    FakeReader reader(clock, 4);
    reader.undecodableAt = 1;
    auto processor = makeProcessor();
    std::vector<bool> valid;
    const auto results = processor.processFileInChunks(reader, [&](const SampleBuffer& buffer) {
        valid.push_back(buffer.isValid());
        return std::optional<int>(indexOf(buffer));
    });
    // The invalid buffer is still handed to the operation, and the index it returns is kept.
    EXPECT_EQ(results, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(valid, (std::vector<bool> { true, false, true, true }));
}

TEST_F(StreamingProcessorTest, AProcessingErrorEndsTheCallWithNoBufferLeftActive)
{
    FakeReader reader(clock, 10);
    auto processor = makeProcessor();
    EXPECT_THROW(processor.processFileInChunks(reader,
                     [](const SampleBuffer& buffer) -> std::optional<int> {
                         if (indexOf(buffer) == 2)
                             throw std::invalid_argument("bad buffer");
                         return indexOf(buffer);
                     }),
        std::invalid_argument);
    // Buffers 0 to 2 were read and none after the one that threw; all three went back to the pool.
    EXPECT_EQ(reader.readTimes.size(), 3u);
    EXPECT_EQ(manager->getMemoryStats().activeBuffers, 0);
    EXPECT_EQ(manager->getMemoryStats().bufferPoolSize, 3);
}

TEST_F(StreamingProcessorTest, AFailedReaderReportsItsErrorInsteadOfPartialResults)
{
    const MediaError decodeError { platform::media::kMediaErrorDomain,
        platform::media::MediaErrorCode::invalidSourceMedia, QStringLiteral("Truncated packet"),
        QStringLiteral("/in/a.wav") };
    // The second value is the code the MediaException must carry; a Failed status with no error
    // still throws, with code unknown.
    const std::pair<std::optional<MediaError>, int> cases[] = {
        { decodeError, decodeError.code },
        { std::nullopt, platform::media::MediaErrorCode::unknown }, // failed without saying why
    };
    for (const auto& [given, expectedCode] : cases) {
        FakeReader reader(clock, 4);
        reader.endStatus = AssetReaderStatus::Failed;
        reader.endError = given;
        auto processor = makeProcessor();
        try {
            processor.processFileInChunks(reader, everyIndex);
            // Reached only if the call returned normally.
            ADD_FAILURE() << "a failed reader must not look like success";
        } catch (const MediaException& e) {
            EXPECT_EQ(e.error().code, expectedCode);
            if (given) {
                EXPECT_EQ(e.error(), *given);
            }
        }
        EXPECT_EQ(manager->getMemoryStats().activeBuffers, 0);
    }
}

TEST_F(StreamingProcessorTest, CancellationEndsTheCall)
{
    struct Case {
        const char* name;
        int cancelAtBuffer; // -1: not from the operation
        bool cancelWhilePausing;
        AssetReaderStatus readerEnds;
        size_t expectedReads;
    };
    // Expected reads: a stop at buffer 4 leaves buffers 0 to 4, which is 5; pressure raised before
    // the call pauses before any read, and the stop comes in that pause, which is 0; a reader that
    // ends Cancelled is read through all 8 buffers plus the empty read, which is 9, and is then
    // reported as a cancellation.
    const Case cases[] = {
        { "stop from the operation", 4, false, AssetReaderStatus::Completed, 5 },
        { "stop while pausing", -1, true, AssetReaderStatus::Completed, 0 },
        { "reader cancelled", -1, false, AssetReaderStatus::Cancelled, 9 },
    };
    for (const Case& c : cases) {
        FakeReader reader(clock, 8);
        reader.endStatus = c.readerEnds;
        std::stop_source stop;
        if (c.cancelWhilePausing)
            pressure->trigger();
        auto processor = makeProcessor([&] {
            if (c.cancelWhilePausing)
                stop.request_stop();
        });
        try {
            processor.processFileInChunks(
                reader,
                [&](const SampleBuffer& buffer) {
                    if (indexOf(buffer) == c.cancelAtBuffer)
                        stop.request_stop();
                    return std::optional<int>(indexOf(buffer));
                },
                stop.get_token());
            ADD_FAILURE() << c.name << ": no cancellation";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.errorCase(), ConversionError::Case::cancelled) << c.name;
        }
        EXPECT_EQ(reader.readTimes.size(), c.expectedReads) << c.name;
        EXPECT_EQ(manager->getMemoryStats().activeBuffers, 0) << c.name;
        clock.advance(5.0); // let any pressure flag fall before the next case
    }
}

TEST_F(StreamingProcessorTest, PressurePausesReadingUntilTheFlagFalls)
{
    pressure->trigger(); // the flag falls five seconds from now
    const QDateTime start = clock.now();
    FakeReader reader(clock, 3);
    auto processor = makeProcessor();
    EXPECT_EQ(processor.processFileInChunks(reader, everyIndex), (std::vector<int> { 0, 1, 2 }));
    // Fifty pauses in five seconds means 100 ms each, and the first read comes exactly when the
    // flag falls.
    EXPECT_EQ(pauses, 50);
    EXPECT_EQ(log.count(QtInfoMsg, "Throttling processing due to memory pressure"), 50);
    ASSERT_FALSE(reader.readTimes.empty());
    EXPECT_EQ(start.msecsTo(reader.readTimes.front()), 5000);
}

TEST_F(StreamingProcessorTest, LastingPressureIsWaitedOutOnlyForABoundedTime)
{
    // Pressure signalled again after every pause: it never lets up.
    pressure->trigger();
    FakeReader reader(clock, 20);
    // Re-triggering after every pause keeps the flag up; after 100 pauses, 10 s, the processor
    // reads anyway and logs a single warning, and the flag is still up afterwards.
    auto processor = makeProcessor([&] { pressure->trigger(); });
    const QDateTime start = clock.now();
    EXPECT_EQ(processor.processFileInChunks(reader, everyIndex).size(), 20u);
    EXPECT_TRUE(manager->shouldThrottleProcessing());
    EXPECT_EQ(pauses, 100); // 10 s of 100 ms pauses, then no more
    EXPECT_EQ(start.msecsTo(reader.readTimes.front()), 10000);
    int warnings = 0;
    for (const auto& line : log.lines())
        warnings += line.type == QtWarningMsg;
    EXPECT_EQ(warnings, 1);
}

TEST_F(StreamingProcessorTest, TheDefaultPauseWakesWhenStopped)
{
    pressure->trigger(); // the test clock stands still: only the stop ends the wait
    FakeReader reader(clock, 3);
    // No pause callback is given, so the processor's own pause is used; it must wake on the stop
    // request, since the test clock never moves.
    StreamingBufferProcessor processor(*manager, 4096, clock);
    std::stop_source stop;
    // Requests a stop after 30 ms of real time, while the processor is still pausing, so no buffer
    // is read.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop.request_stop();
    });
    EXPECT_THROW(
        processor.processFileInChunks(reader, everyIndex, stop.get_token()), ConversionError);
    stopper.join();
    EXPECT_TRUE(reader.readTimes.empty());
}
