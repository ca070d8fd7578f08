/*
 * Drives the copy declared in the header. processAudioSamples pulls buffers until it reaches one
 * of its exits, and every exit passes through giveUp, readerFailed or finishWriting, the only
 * places that stop the tracker or cancel the writer. While copying, progress moves the tracker
 * between 0.3 and 0.9; finishWriting then posts 0.9, 0.95 and 1.0 or a stop. processedSampleCount_
 * counts appended buffers and tells an empty track from a finished one.
 */
#include "ConversionEngine/audio/AudioSampleCopyLoop.h"

#include <algorithm>
#include <cmath>

namespace ConversionEngine
{

using platform::media::AssetReaderStatus;
using platform::media::AssetWriter;
using platform::media::SampleBuffer;

AudioSampleCopyLoop::AudioSampleCopyLoop(Context context)
    : context_(std::move(context))
{
}

AudioSampleCopyLoop::Exit AudioSampleCopyLoop::processAudioSamples()
{
    // Invalid buffers and refused appends share this counter, and only a successful append resets
    // it. For example, 9 invalid buffers followed by 1 refused append reach 10 and end the copy
    // with tooManyRefusedAppends.
    int consecutiveProblems = 0;
    // Starting from now means the first progress report comes only after more than
    // progressInterval (0.1 s) of wall time has passed.
    QDateTime lastProgressPostTime = context_.clock.now();
    for (;;) {
        // Checked before each read, so a stop ends the copy within one buffer; the empty text
        // means the tracker is not stopped here.
        if (context_.stopRequested && context_.stopRequested->load())
            return giveUp(Exit::stopped, {});
        // The writer is synchronous: its input is ready for as long as the
        // writer is writing, so "not ready" means the writer stopped.
        if (!context_.input.isReadyForMoreMediaData())
            return giveUp(Exit::writerNotWriting,
                QStringLiteral("Audio writer entered invalid state during conversion"));
        // A reader that failed between buffers is caught here, before another read is attempted.
        if (context_.output.status() == AssetReaderStatus::Failed)
            return readerFailed();

        std::optional<SampleBuffer> buffer = context_.output.copyNextSampleBuffer();
        // No buffer means either the end of the data or a failure; only the Completed status
        // counts as a clean end.
        if (!buffer) {
            if (context_.output.status() != AssetReaderStatus::Completed)
                return readerFailed();
            // A track that ended cleanly but had no buffer appended is reported as having no
            // samples, instead of being finished as an empty file.
            if (processedSampleCount_ == 0)
                return giveUp(Exit::noSamples, noSamplesText());
            return finishWriting();
        }

        // An invalid buffer is skipped without being written and counts towards the consecutive
        // limit.
        if (!buffer->isValid()) {
            if (++consecutiveProblems < maxConsecutiveProblems)
                continue;
            return giveUp(Exit::tooManyInvalidBuffers,
                QStringLiteral("Too many invalid audio samples - file may be corrupted"));
        }

        // Progress and the set-aside warnings see the buffer before the gain is applied in place.
        reportProgress(*buffer, lastProgressPostTime);
        setAsideWarnings_.note(*buffer);
        context_.gains.apply(*buffer);

        // Checked right before the append, so a writer that stopped during this buffer's work is
        // reported as not writing, not as a refused append.
        if (context_.writer.status() != AssetWriter::Status::writing)
            return giveUp(Exit::writerNotWriting,
                QStringLiteral("Audio writer entered invalid state during conversion"));
        if (!context_.input.append(*buffer)) {
            if (++consecutiveProblems < maxConsecutiveProblems)
                continue;
            return giveUp(Exit::tooManyRefusedAppends,
                QStringLiteral(
                    "Failed to write audio samples - output format may be incompatible"));
        }
        // Counts appended buffers, not the frames inside them.
        ++processedSampleCount_;
        consecutiveProblems = 0;
    }
}

QString AudioSampleCopyLoop::noSamplesText()
{
    return QStringLiteral("No audio samples processed - file may be corrupted or have no audio");
}

AudioSampleCopyLoop::Exit AudioSampleCopyLoop::readerFailed()
{
    // The reader's error, when it has one, becomes the end of the status text; otherwise a generic
    // text is used.
    const std::optional<platform::media::MediaError> error = context_.output.error();
    context_.tracker.stop(QStringLiteral("Audio reading failed: ")
        + (error ? error->description : QStringLiteral("Unknown reading error")));
    // The reader keeps its failed state (and error) for the completion check;
    // only the writer is cancelled, which deletes the partial file.
    context_.writer.cancelWriting();
    return Exit::readerFailed;
}

AudioSampleCopyLoop::Exit AudioSampleCopyLoop::finishWriting()
{
    // The input is marked finished before the writer finishes, which is what lets the writer close
    // the file.
    context_.tracker.update(
        0.9, QStringLiteral("Audio processing complete"), ConversionPhase::finalizing);
    context_.input.markAsFinished();
    const bool written = context_.writer.finishWriting();
    context_.tracker.update(
        0.95, QStringLiteral("Writing audio file..."), ConversionPhase::writing);
    // Sound the finished file does not present (samples too few to outlast
    // the resampler, the encoder's priming or the container's time scale)
    // is no sound; the writer has deleted the file and says why.
    if (!written && context_.writer.error()
        && context_.writer.error()->code == platform::media::MediaErrorCode::noSound) {
        context_.tracker.stop(context_.writer.error()->description);
        return Exit::noSamples;
    }
    // Any other write failure also returns finished: only the tracker text differs, and the
    // converter judges the failure afterwards from the writer's state.
    if (written) {
        context_.tracker.update(1.0, QStringLiteral("Audio conversion completed successfully"),
            ConversionPhase::completed);
    } else {
        const std::optional<platform::media::MediaError>& error = context_.writer.error();
        context_.tracker.stop(QStringLiteral("Failed to write audio file: ")
            + (error ? error->description : QStringLiteral("Unknown writing error")));
    }
    return Exit::finished;
}

AudioSampleCopyLoop::Exit AudioSampleCopyLoop::giveUp(Exit exit, const QString& text)
{
    // cancelReading is optional in the context; the writer is cancelled in every case, so no
    // partial output stays.
    if (context_.cancelReading)
        context_.cancelReading();
    context_.writer.cancelWriting();
    if (!text.isEmpty())
        context_.tracker.stop(text);
    return exit;
}

void AudioSampleCopyLoop::reportProgress(const SampleBuffer& buffer, QDateTime& lastPostTime)
{
    const double time = buffer.presentationTime().seconds();
    // No report is made without a positive duration and a finite, non-negative presentation time;
    // the negated comparison also turns away a NaN duration.
    if (!(context_.durationSeconds > 0) || !std::isfinite(time) || time < 0)
        return;
    const QDateTime now = context_.clock.now();
    // A report is sent only when more than 0.1 s has passed since the last post; at exactly 100 ms
    // none is sent.
    if (static_cast<double>(lastPostTime.msecsTo(now)) / 1000.0 <= progressInterval)
        return;
    // Example: 45 s of a 60 s duration gives fraction 0.75, progress 0.3 + 0.6 × 0.75 = 0.75 and
    // the text "Processing audio... (75%)". Times past the duration clamp to 1.0, which gives 0.9
    // and 100%.
    const double fraction = std::clamp(time / context_.durationSeconds, 0.0, 1.0);
    lastPostTime = now;
    context_.tracker.update(0.3 + 0.6 * fraction,
        QStringLiteral("Processing audio... (")
            + QString::number(static_cast<int>(std::trunc(fraction * 100))) + QStringLiteral("%)"),
        ConversionPhase::processingAudio);
}

} // namespace ConversionEngine
