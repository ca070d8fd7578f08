/*
 * Carries out one audio conversion on the worker thread as a fixed sequence: validate the paths,
 * open the asset, refuse absurd sample rates, optionally measure gains, open the reader and
 * writer, copy the samples and check how both ended. Each step reports through tracker_ and fails
 * through fail(), which stops the tracker with a text and throws; once a writer exists, the
 * destructor cancels it on the way out. stopRequested_ is polled between phases and handed to the
 * analysis and the copy loop, turning a stop into ConversionError::cancelled.
 */
#include "ConversionEngine/audio/AudioExtraction.h"

#include "ConversionEngine/audio/AudioSampleCopyLoop.h"
#include "ConversionEngine/audio/AudioWriterSettings.h"
#include "ConversionEngine/audio/EncoderLimits.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/errors/ErrorHandler.h"
#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "ConversionEngine/source/CutShortSource.h"
#include "ConversionEngine/source/SourceSampleRate.h"
#include "platform/foundation/Console.h"

#include "platform/media/AudioEncoder.h"
#include "platform/media/AudioEncoderInput.h"
#include "platform/media/MediaInput.h"

#include <QFileInfo>

#include <cmath>

namespace ConversionEngine
{

using platform::media::Asset;
using platform::media::AssetReader;
using platform::media::AssetReaderStatus;
using platform::media::AssetReaderTrackOutput;
using platform::media::AssetWriter;
using platform::media::AudioReadSettings;
using platform::media::MediaException;
using platform::media::MediaTime;
using platform::media::SampleFormat;
using platform::media::TrackKind;
namespace MediaErrorCode = platform::media::MediaErrorCode;

// stopRequested is held by reference: it belongs to the converter and must outlive the extraction.
AudioExtraction::AudioExtraction(AudioExtractionRequest request, TrackerUpdates tracker,
    platform::foundation::Clock& clock, const std::atomic<bool>& stopRequested)
    : request_(std::move(request))
    , tracker_(std::move(tracker))
    , clock_(clock)
    , stopRequested_(stopRequested)
{
}

AudioExtraction::~AudioExtraction()
{
    // Whatever way the conversion ended, an unfinished output goes.
    if (writer_)
        writer_->cancelWriting();
}

// Never returns, and callers rely on it: openInput goes on to use tracks.front() right after the
// empty check.
template <typename Error> void AudioExtraction::fail(const QString& text, const Error& error)
{
    tracker_.stop(text);
    throw error;
}

// The order matters: the sample rate is checked before any samples are read, levels are measured
// before openInput because the gains decide the read rate, and the duration is checked only once
// writing has started.
void AudioExtraction::run()
{
    throwIfStopped();
    tracker_.update(0.0, QStringLiteral("Validating input file..."), ConversionPhase::initializing);
    validate();
    tracker_.update(0.05, QStringLiteral("Input validation complete"), ConversionPhase::loading);
    tracker_.update(0.05, QStringLiteral("Loading audio asset..."), ConversionPhase::loading);
    tracker_.update(
        0.1, QStringLiteral("Analyzing audio properties..."), ConversionPhase::analyzing);
    loadReadableAsset();
    checkSampleRate();
    analyzeLevels();
    // A stop that arrived during the level analysis is caught here, before the writer creates the
    // output.
    throwIfStopped();
    openInput();
    openOutput();
    copySamples(checkedDuration());
    checkCompletion();
}

void AudioExtraction::throwIfStopped() const
{
    if (stopRequested_)
        throw ConversionError::cancelled();
}

void AudioExtraction::validate()
{
    try {
        ErrorHandler::validateInputFile(request_.inputPath);
        ErrorHandler::validateOutputLocation(request_.outputPath);
    } catch (const ConversionError& error) {
        // ConversionErrors from the handler are rethrown through fail() so the tracker shows their
        // description; other exceptions pass untouched.
        fail(error.errorDescription(), error);
    }
}

void AudioExtraction::loadReadableAsset()
{
    // Every failure to open or read the asset is reported as sourceValidationFailed with a
    // description of why.
    auto failedValidation = [this](const QString& description) {
        fail(QStringLiteral("Failed to validate file structure"),
            ErrorHandler::sourceValidationFailed(request_.inputPath, description));
    };
    const ConversionError notReadable = ConversionError::invalidFileStructure(
        QStringLiteral("File is not readable or corrupted"));
    try {
        asset_ = Asset::open(request_.inputPath);
    } catch (const MediaException& error) {
        // A file that is no media file at all is an unreadable asset, as one
        // whose tracks cannot be decoded is; other failures keep their text.
        if (error.error().code != MediaErrorCode::fileFormatNotRecognized)
            failedValidation(error.error().description);
        // asset_ is reset so that a fileFormatNotRecognized failure falls into the unreadable case
        // below.
        asset_.reset();
    }
    if (!asset_ || !asset_->isReadable()) {
        tracker_.stop(QStringLiteral("File is not readable or corrupted"));
        failedValidation(notReadable.errorDescription());
    }
}

// Before anything reads the samples: a rate no audio file has would have
// the level analysis and the copy resample them into gigabytes.
void AudioExtraction::checkSampleRate()
{
    // A file without sound is refused where its track is opened.
    const std::optional<platform::media::AssetTrack> track = asset_->firstTrack(TrackKind::Audio);
    if (!track)
        return;
    // refusal() gives the error to throw, or nothing when the rate is acceptable.
    if (const std::optional<ConversionError> error = SourceSampleRate::refusal(*track))
        fail(QStringLiteral("Invalid audio sample rate"), *error);
}

void AudioExtraction::analyzeLevels()
{
    const AudioLevelTarget& target = request_.settings.levelProcessing;
    // Only the two real targets announce themselves and are measured; none leaves gains_ as
    // constructed.
    switch (target.kind()) {
    case AudioLevelTarget::Kind::dbFS:
        tracker_.update(0.12, QStringLiteral("Analyzing peak levels for dBFS normalization..."),
            ConversionPhase::analyzing);
        break;
    case AudioLevelTarget::Kind::integratedLUFS:
        tracker_.update(0.12, QStringLiteral("Analyzing integrated loudness (EBU R128)..."),
            ConversionPhase::analyzing);
        break;
    case AudioLevelTarget::Kind::none:
        return;
    }
    // Measured at the output's rate, which is the rate openInput reads at when the gains change
    // samples.
    gains_
        = AudioLevelAnalysis::measureGains(asset_, target, &stopRequested_, levelProcessingRate());
}

// Works out the output's sample rate the way openOutput does, by building the writer settings and
// fitting them to the encoder; 0 when the first audio track has no audio description.
int AudioExtraction::levelProcessingRate() const
{
    const std::vector<platform::media::AssetTrack> tracks = asset_->tracks(TrackKind::Audio);
    if (tracks.empty() || tracks.front().formatDescriptions.empty()
        || !tracks.front().formatDescriptions.front().audio)
        return 0;
    platform::media::AudioOutputSettings settings = AudioWriterSettings::make(request_.settings,
        *tracks.front().formatDescriptions.front().audio, tracks.front().bitDepth);
    // fit() may adjust settings.sampleRate to what the encoder accepts for the requested rate, so
    // the rate returned matches what is written.
    EncoderLimits::fit(settings, static_cast<int>(rawValue(request_.settings.sampleRate)));
    return settings.sampleRate;
}

void AudioExtraction::openInput()
{
    reader_ = std::make_unique<AssetReader>(asset_);
    const std::vector<platform::media::AssetTrack> tracks = asset_->tracks(TrackKind::Audio);
    // Each check fails with invalidFileStructure and a matching tracker text; the track used is
    // the first audio track.
    if (tracks.empty())
        fail(QStringLiteral("No audio track found"),
            ConversionError::invalidFileStructure(
                QStringLiteral("No audio track found in the source file")));
    const platform::media::AssetTrack& track = tracks.front();
    if (!track.isEnabled)
        fail(QStringLiteral("Audio track is disabled"),
            ConversionError::invalidFileStructure(
                QStringLiteral("Audio track is disabled in the source file")));
    if (track.formatDescriptions.empty())
        fail(QStringLiteral("No audio format description found"),
            ConversionError::invalidFileStructure(
                QStringLiteral("No audio format description found")));
    const std::optional<platform::media::AudioStreamDescription>& description
        = track.formatDescriptions.front().audio;
    if (!description)
        fail(QStringLiteral("Invalid audio format description"),
            ConversionError::invalidFileStructure(
                QStringLiteral("Invalid audio format description")));
    // source_ feeds openOutput's writer settings and the channel count and rate shown next.
    source_ = *description;
    // The rate is truncated for display: 44100.9 shows as 44100.
    tracker_.update(0.15,
        QStringLiteral("Audio track analysis complete (%1 channels, %2 Hz)")
            .arg(source_.channelsPerFrame)
            .arg(static_cast<long long>(std::trunc(source_.sampleRate))),
        ConversionPhase::configuring);

    AudioReadSettings readSettings;
    readSettings.sampleFormat = SampleFormat::Float32;
    // The gain and limiter run at the output's rate: a resampler after them
    // could lift a sample above the ceiling again.
    if (gains_.changesSamples())
        readSettings.sampleRate = levelProcessingRate();
    output_ = AssetReaderTrackOutput::audio(track, readSettings);
    // Asked first so that an incompatible track ends as conversionFailed with this text.
    if (!reader_->canAddOutput(*output_))
        fail(QStringLiteral("Cannot configure audio reader"),
            ConversionError::conversionFailed(QStringLiteral(
                "Cannot add reader output - incompatible format or corrupted audio track")));
    reader_->addOutput(output_);
}

void AudioExtraction::openOutput()
{
    tracker_.update(
        0.2, QStringLiteral("Configuring audio writer..."), ConversionPhase::configuring);
    // The format's file type name must map to a container the media layer knows; otherwise the
    // format's extension is reported as unsupported.
    const std::optional<platform::media::AssetFileType> containerType
        = platform::media::assetFileTypeFromName(fileType(request_.outputFormat));
    if (!containerType)
        fail(QStringLiteral("Cannot configure audio writer"),
            ConversionError::unsupportedOutputFormat(fileExtension(request_.outputFormat)));
    writer_ = AssetWriter::create(request_.outputPath, *containerType);

    // openInput has already failed on an empty list, so front() has an element.
    const int sourceBitDepth = asset_->tracks(TrackKind::Audio).front().bitDepth;
    platform::media::AudioOutputSettings settings
        = AudioWriterSettings::make(request_.settings, source_, sourceBitDepth);
    // The requested rate is passed so fit() can adjust the settings to the encoder; each message
    // it returns goes to the console.
    for (const QString& line :
        EncoderLimits::fit(settings, static_cast<int>(rawValue(request_.settings.sampleRate))))
        platform::foundation::Console::line(line);
    // refusal() says why the container or encoder rejects these settings, appended to the error
    // text.
    if (!writer_->canAddInput(settings))
        fail(QStringLiteral("Cannot configure audio writer"),
            ConversionError::conversionFailed(QStringLiteral("Cannot add writer input - ")
                + EncoderLimits::refusal(settings, *containerType)));
    input_ = writer_->addInput(settings);
    tracker_.update(
        0.25, QStringLiteral("Audio conversion setup complete"), ConversionPhase::processingAudio);
    tracker_.update(
        0.25, QStringLiteral("Starting audio conversion..."), ConversionPhase::processingAudio);

    // A reader or writer that cannot start is translated by handleAVError when it gives an error,
    // else a generic conversionFailed.
    if (!reader_->startReading()) {
        const std::optional<platform::media::MediaError> error = reader_->error();
        fail(QStringLiteral("Failed to start audio reading"),
            error ? ErrorHandler::handleAVError(*error)
                  : ConversionError::conversionFailed(QStringLiteral("Could not start reading")));
    }
    if (!writer_->startWriting()) {
        const std::optional<platform::media::MediaError>& error = writer_->error();
        fail(QStringLiteral("Failed to start audio writing"),
            error ? ErrorHandler::handleAVError(*error)
                  : ConversionError::conversionFailed(QStringLiteral("Could not start writing")));
    }
    writer_->startSession(MediaTime::zero());
    tracker_.update(
        0.3, QStringLiteral("Audio processing started"), ConversionPhase::processingAudio);
}

double AudioExtraction::checkedDuration()
{
    const double seconds = asset_->duration().seconds();
    // Written as !(seconds > 0) so that NaN fails too, which seconds <= 0 would let through.
    if (!(seconds > 0)) {
        // Writing has started: the writer is cancelled on the way out.
        reader_->cancelReading();
        fail(QStringLiteral("Invalid audio duration"),
            ConversionError::invalidFileStructure(
                QStringLiteral("Audio track has invalid or zero duration")));
    }
    return seconds;
}

void AudioExtraction::copySamples(double durationSeconds)
{
    // Reader cancellation reaches the loop only as a callback; everything else is passed by
    // reference, so the loop must not outlive this call.
    AudioSampleCopyLoop loop({
        .output = *output_,
        .cancelReading = [this] { reader_->cancelReading(); },
        .writer = *writer_,
        .input = *input_,
        .durationSeconds = durationSeconds,
        .gains = gains_,
        .tracker = tracker_,
        .clock = clock_,
        .stopRequested = &stopRequested_,
    });
    // A stop inside the loop is thrown as cancelled here, so the destructor then cancels the
    // partial output.
    if (loop.processAudioSamples() == AudioSampleCopyLoop::Exit::stopped)
        throw ConversionError::cancelled();
}

void AudioExtraction::checkCompletion()
{
    announceCutShortSource(*reader_);
    // An output that would present none of its sound was deleted by the
    // writer, which says why.
    if (writer_->status() == AssetWriter::Status::failed && writer_->error()
        && writer_->error()->code == MediaErrorCode::noSound)
        fail(writer_->error()->description,
            ConversionError::conversionFailed(writer_->error()->description));
    if (writer_->status() == AssetWriter::Status::failed) {
        const std::optional<platform::media::MediaError>& error = writer_->error();
        fail(QStringLiteral("Audio writer failed"),
            error ? ErrorHandler::handleAVError(*error)
                  : ConversionError::conversionFailed(QStringLiteral("Writer failed")));
    }
    // Reached only when the writer has not failed, so a writer error wins when both fail.
    if (reader_->status() == AssetReaderStatus::Failed) {
        const std::optional<platform::media::MediaError> error = reader_->error();
        fail(QStringLiteral("Audio reader failed"),
            error ? ErrorHandler::handleAVError(*error)
                  : ConversionError::conversionFailed(QStringLiteral("Reader failed")));
    }
    // Success needs both a completed writer and an existing file; any other state ends as "Output
    // file was not created".
    if (writer_->status() == AssetWriter::Status::completed
        && QFileInfo::exists(request_.outputPath)) {
        tracker_.complete(QStringLiteral("✅ Audio conversion completed successfully"));
        return;
    }
    fail(QStringLiteral("Output file was not created"),
        ConversionError::conversionFailed(QStringLiteral("Output file was not created")));
}

} // namespace ConversionEngine
