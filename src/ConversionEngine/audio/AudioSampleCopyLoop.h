#pragma once

#include "ConversionEngine/levels/AudioLevelGains.h"
#include "ConversionEngine/progress/TrackerUpdates.h"
#include "ConversionEngine/source/SetAsideSampleWarnings.h"
#include "platform/foundation/Clock.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/SampleBufferReader.h"

#include <QDateTime>

#include <atomic>
#include <cstdint>
#include <functional>

namespace ConversionEngine
{

// Copies one conversion's samples from the reader's track output to the
// writer's audio input, on the converter's worker: takes each buffer, reports
// progress, applies the level gain in place and appends it; at the end of
// the data it finishes the writer. Its account of what happened goes to the
// tracker as status texts; the converter decides success or failure
// afterwards from the states of the reader, the writer and the output file.
//
// Every exit other than a finished file cancels the writer, so that no
// partial output stays under the output name.
class AudioSampleCopyLoop
{
public:
    // Invalid buffers and refused appends tolerated in a row; the next one ends the copy.
    static constexpr int maxConsecutiveProblems = 10;
    static constexpr double progressInterval = 0.1; // seconds of wall time between reports

    enum class Exit {
        finished, // end of data; the writer finished (or failed while finishing)
        readerFailed,
        noSamples, // the track gave no buffer, or too few samples for the output to hold any
        tooManyInvalidBuffers,
        writerNotWriting,
        tooManyRefusedAppends,
        stopped, // the converter is going away
    };

    struct Context {
        platform::media::SampleBufferReader& output;
        std::function<void()> cancelReading;
        platform::media::AssetWriter& writer;
        platform::media::AssetWriterInput& input;
        double durationSeconds = 0;
        AudioLevelGains gains;
        TrackerUpdates tracker;
        platform::foundation::Clock& clock;
        const std::atomic<bool>* stopRequested = nullptr; // optional
    };

    explicit AudioSampleCopyLoop(Context context);

    // Runs the copy to one of its exits and returns which.
    Exit processAudioSamples();

    int64_t processedSampleCount() const { return processedSampleCount_; }

private:
    static QString noSamplesText();
    Exit readerFailed();
    Exit finishWriting();
    // Cancels reading and writing, and reports `text` unless it is empty.
    Exit giveUp(Exit exit, const QString& text);
    void reportProgress(const platform::media::SampleBuffer& buffer, QDateTime& lastPostTime);

    Context context_;
    SetAsideSampleWarnings setAsideWarnings_;
    int64_t processedSampleCount_ = 0;
};

} // namespace ConversionEngine
