// The sample copy loop against a scripted track output and a real writer:
// its exits, what each leaves on disk, its tracker texts and its progress.

#include "EngineTestSupport.h"

#include "ConversionEngine/audio/AudioSampleCopyLoop.h"
#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "platform/foundation/Clock.h"
#include "platform/media/AudioEncoderInput.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <deque>

extern "C" {
#include <libavutil/frame.h>
}

namespace
{

using namespace ConversionEngine;
using platform::media::AssetReaderStatus;
using platform::media::AssetWriter;
using platform::media::MediaError;
using platform::media::MediaTime;
using platform::media::SampleBuffer;
using Exit = AudioSampleCopyLoop::Exit;

// Drives AudioSampleCopyLoop directly, with ScriptedTrackOutput in place of a track reader and a
// real WAV AssetWriter behind it. Each script is a queue of Steps that the reader turns into 0.1 s
// audio buffers, invalid buffers, video buffers, a read failure or test-clock moves. Once the
// queue is empty, the reader reports completion. The fixture's run() creates the writer, starts
// its session at zero and calls processAudioSamples once. It returns the exit, the number of
// buffers appended, the writer's status and whether the file exists. Every tracker update is
// applied to one EnhancedProgressTracker, and its status text is recorded in order.
constexpr int kRate = 48000;
// 4800 frames at 48 kHz is 0.1 s, so ten buffers fill the 1.0 s duration given to the loop.
constexpr int kFramesPerBuffer = 4800; // 0.1 s

// advanceClock yields no buffer; it moves the test clock by 0.2 s before the next read.
enum class Step { audio, invalid, video, fail, advanceClock };

// Hands out what its script says: audio buffers of 0.1 s at rising times,
// undecodable packets, buffers of the wrong media type, or a read failure.
// At the end of the script the data has run out.
class ScriptedTrackOutput : public platform::media::SampleBufferReader
{
public:
    ScriptedTrackOutput(std::deque<Step> script, platform::foundation::TestClock* clock = nullptr)
        : script_(std::move(script))
        , clock_(clock)
    {
    }

    // Clock steps are used up first and never returned. Once the status leaves Reading, every
    // later call returns nothing, so an end of data or a failure is final.
    std::optional<SampleBuffer> copyNextSampleBuffer() override
    {
        while (!script_.empty() && script_.front() == Step::advanceClock) {
            script_.pop_front();
            clock_->advance(0.2);
        }
        if (status_ != AssetReaderStatus::Reading)
            return std::nullopt;
        // An empty script reads as a clean end of data, which is how
        // TrackWithoutBuffersWritesNothing gets zero buffers.
        if (script_.empty()) {
            status_ = AssetReaderStatus::Completed;
            return std::nullopt;
        }
        const Step step = script_.front();
        script_.pop_front();
        switch (step) {
        case Step::audio:
            return audioBuffer();
        case Step::invalid:
            return SampleBuffer::invalid(nextTime());
        // A video buffer in an audio track: the loop counts it as a refused append, as the
        // five-invalid, five-refused case shows.
        case Step::video: {
            AVFrame* frame = av_frame_alloc();
            SampleBuffer buffer = SampleBuffer::video(frame, nextTime(), MediaTime(1, 25));
            av_frame_free(&frame);
            return buffer;
        }
        case Step::fail:
            status_ = AssetReaderStatus::Failed;
            return std::nullopt;
        case Step::advanceClock:
            break;
        }
        return std::nullopt;
    }
    AssetReaderStatus status() const override { return status_; }
    // The error exists only once the reader has failed; its text ends up in the loop's
    // reader-failure status.
    std::optional<MediaError> error() const override
    {
        if (status_ != AssetReaderStatus::Failed)
            return std::nullopt;
        return MediaError { platform::media::kMediaErrorDomain,
            platform::media::MediaErrorCode::invalidSourceMedia, QStringLiteral("disk on fire"),
            std::nullopt };
    }
    // Only a reader that is still reading becomes Cancelled, so a completed or failed status is
    // kept.
    void cancel()
    {
        if (status_ == AssetReaderStatus::Reading)
            status_ = AssetReaderStatus::Cancelled;
    }

private:
    // Buffer n starts at n × 4800 / 48000 s; for example, the third buffer (n = 2) starts at 0.2
    // s. Audio, invalid and video steps share the counter, so times keep rising across kinds.
    MediaTime nextTime() { return MediaTime(int64_t(kFramesPerBuffer) * buffersMade_++, kRate); }
    SampleBuffer audioBuffer()
    {
        platform::media::AudioBufferFormat format { kRate, 2,
            platform::media::SampleFormat::Float32, 0 };
        // Interleaved stereo, every sample 0.25 of full scale.
        std::vector<float> samples(size_t(kFramesPerBuffer) * 2, 0.25f);
        std::vector<uint8_t> bytes(samples.size() * sizeof(float));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        return SampleBuffer::audio(format, std::move(bytes), nextTime());
    }

    std::deque<Step> script_;
    platform::foundation::TestClock* clock_;
    AssetReaderStatus status_ = AssetReaderStatus::Reading;
    int buffersMade_ = 0;
};

// count copies of step followed by then; nesting builds scripts such as two audio, then ten
// invalid, then one audio.
std::deque<Step> repeated(Step step, int count, std::deque<Step> then = {})
{
    std::deque<Step> script(size_t(count), step);
    script.insert(script.end(), then.begin(), then.end());
    return script;
}

class AudioSampleCopyLoopTest : public ::testing::Test
{
protected:
    struct Run {
        Exit exit;
        int64_t appended;
        AssetWriter::Status writerStatus;
        bool fileExists;
    };

    Run run(std::deque<Step> script, AudioLevelGains gains = {})
    {
        ScriptedTrackOutput output(std::move(script), &clock_);
        const QString path = dir_.file(QStringLiteral("out.wav"));
        std::unique_ptr<AssetWriter> writer
            = AssetWriter::create(path, platform::media::AssetFileType::wave);
        platform::media::AudioOutputSettings settings;
        settings.codec = platform::media::AudioCodec::pcm;
        settings.sampleRate = kRate;
        settings.channels = 2;
        auto* input = writer->addInput(settings);
        EXPECT_TRUE(writer->startWriting());
        writer->startSession(MediaTime::zero());

        // The loop receives the reader, a way to cancel it, the writer and its input, the 1.0 s
        // length used for progress, the gains and the test clock.
        AudioSampleCopyLoop loop({
            .output = output,
            .cancelReading = [&output] { output.cancel(); },
            .writer = *writer,
            .input = *input,
            .durationSeconds = 1.0,
            .gains = gains,
            .tracker = TrackerUpdates([this](const TrackerUpdates::Call& call) {
                // Applies each update to the fixture's tracker first and then records its status,
                // so statuses_ holds every text in the order it was set.
                call(tracker_);
                statuses_.push_back(tracker_.statusMessage());
            }),
            .clock = clock_,
        });
        const Exit exit = loop.processAudioSamples();
        // processedSampleCount counts appended buffers, for example 5 after five audio steps.
        return { exit, loop.processedSampleCount(), writer->status(), QFileInfo::exists(path) };
    }

    platform::foundation::TestClock clock_;
    // The tracker reads time from the same test clock as the loop, so clock steps in a script move
    // both.
    EnhancedProgressTracker tracker_ { clock_ };
    QStringList statuses_;
    testsupport::TempDir dir_;
};

TEST_F(AudioSampleCopyLoopTest, EndOfDataFinishesTheFile)
{
    tracker_.startTracking();
    const Run run = this->run(repeated(Step::audio, 5));
    EXPECT_EQ(run.exit, Exit::finished);
    EXPECT_EQ(run.appended, 5);
    EXPECT_EQ(run.writerStatus, AssetWriter::Status::completed);
    EXPECT_TRUE(run.fileExists);
    // Five buffers produce no progress text, because the test clock never moves; only the three
    // closing updates remain.
    EXPECT_EQ(statuses_,
        QStringList(
            { QStringLiteral("Audio processing complete"), QStringLiteral("Writing audio file..."),
                QStringLiteral("Audio conversion completed successfully") }));
    EXPECT_EQ(tracker_.progress(), 1.0);
    EXPECT_EQ(tracker_.currentPhase(), ConversionPhase::completed);
}

// Invalid buffers and refused appends count together; an appended buffer
// resets the count. Nine in a row are tolerated, the tenth ends the copy.
TEST_F(AudioSampleCopyLoopTest, TenProblemsInARowEndTheCopyWithoutAFile)
{
    struct Case {
        const char* name;
        std::deque<Step> script;
        Exit exit;
        int64_t appended;
        QString lastStatus;
    };
    const QString tooManyInvalid
        = QStringLiteral("❌ Too many invalid audio samples - file may be corrupted");
    const QString tooManyRefused
        = QStringLiteral("❌ Failed to write audio samples - output format may be incompatible");
    // In "ten invalid", two buffers are appended and the tenth invalid one ends the copy before
    // the last audio step. In "five invalid, five refused", both kinds add to one count that
    // reaches ten. In the reset case, nine invalid buffers and then one audio buffer reset the
    // count, nine refused videos follow, and the final audio buffer makes two appended.
    const Case cases[] = {
        { "nine invalid, then audio", repeated(Step::invalid, 9, { Step::audio }), Exit::finished,
            1, QStringLiteral("Audio conversion completed successfully") },
        { "ten invalid", repeated(Step::audio, 2, repeated(Step::invalid, 10, { Step::audio })),
            Exit::tooManyInvalidBuffers, 2, tooManyInvalid },
        { "five invalid, five refused",
            repeated(Step::audio, 1, repeated(Step::invalid, 5, repeated(Step::video, 5))),
            Exit::tooManyRefusedAppends, 1, tooManyRefused },
        { "appended buffer resets the count",
            repeated(Step::invalid, 9,
                repeated(Step::audio, 1, repeated(Step::video, 9, { Step::audio }))),
            Exit::finished, 2, QStringLiteral("Audio conversion completed successfully") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statuses_.clear();
        // Removing the previous case's output makes fileExists reflect this case alone.
        QFile::remove(dir_.file(QStringLiteral("out.wav")));
        tracker_.startTracking();
        const Run run = this->run(c.script);
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_EQ(run.appended, c.appended);
        // A file is left behind only when the copy finishes normally.
        EXPECT_EQ(run.fileExists, c.exit == Exit::finished);
        ASSERT_FALSE(statuses_.isEmpty());
        EXPECT_EQ(statuses_.back(), c.lastStatus);
    }
}

TEST_F(AudioSampleCopyLoopTest, ReaderFailureCancelsTheWriter)
{
    tracker_.startTracking();
    const Run run = this->run(repeated(Step::audio, 3, { Step::fail }));
    EXPECT_EQ(run.exit, Exit::readerFailed);
    EXPECT_EQ(run.writerStatus, AssetWriter::Status::cancelled);
    EXPECT_FALSE(run.fileExists);
    // The reader's own error text follows the colon.
    EXPECT_EQ(statuses_.back(), QStringLiteral("❌ Audio reading failed: disk on fire"));
}

TEST_F(AudioSampleCopyLoopTest, TrackWithoutBuffersWritesNothing)
{
    tracker_.startTracking();
    const Run run = this->run({});
    EXPECT_EQ(run.exit, Exit::noSamples);
    EXPECT_FALSE(run.fileExists);
    EXPECT_EQ(statuses_.back(),
        QStringLiteral("❌ No audio samples processed - file may be corrupted or have no audio"));
}

// Progress follows the buffers' times, at most once per 0.1 s of wall time.
TEST_F(AudioSampleCopyLoopTest, ReportsProgressFromBufferTimes)
{
    tracker_.startTracking();
    // Buffers at 0.0 … 0.9 s; the clock moves before the 3rd and 6th only.
    std::deque<Step> script = repeated(Step::audio, 2,
        repeated(Step::advanceClock, 1,
            repeated(Step::audio, 3, repeated(Step::advanceClock, 1, repeated(Step::audio, 5)))));
    const Run run = this->run(script);
    EXPECT_EQ(run.exit, Exit::finished);
    EXPECT_EQ(run.appended, 10);
    // So the first two texts are 0.2 / 1.0 = 20% and 0.5 / 1.0 = 50%, from the start times of the
    // third and sixth buffers.
    EXPECT_EQ(statuses_.mid(0, 2),
        QStringList({ QStringLiteral("Processing audio... (20%)"),
            QStringLiteral("Processing audio... (50%)") }));
}

TEST_F(AudioSampleCopyLoopTest, AppliesTheLevelGain)
{
    tracker_.startTracking();
    AudioLevelGains gains;
    // The gain acts as a linear factor: 2.0 doubles the 0.25 samples to 0.5.
    gains.dbfsGain = 2.0f;
    const Run run = this->run(repeated(Step::audio, 2), gains);
    ASSERT_TRUE(run.fileExists);
    // 0.25 × 2 in 16-bit PCM.
    QFile file(dir_.file(QStringLiteral("out.wav")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Reads the file's last little-endian 16-bit sample; 0.5 of full scale is 0.5 × 32768 = 16384.
    const int16_t last = int16_t(uint8_t(bytes[bytes.size() - 2]) | (uint8_t(bytes.back()) << 8));
    EXPECT_EQ(last, 16384);
}

} // namespace
