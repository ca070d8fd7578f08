/*
 * Converts one opened asset into one output file in a fixed sequence. First, prepare removes any
 * file at the output path, creates the writer, adds the video input and an optional audio input,
 * and settles the metadata and frame-rate mode. startWriting follows, then startReading builds
 * reader outputs that mirror those inputs, using members that prepare filled in (pixel format,
 * colour, field order, sound plan). Next, feed starts the session at the first frame's time and
 * runs the sample loop. Last, finish closes the writer and stamps the creation date. Every
 * exception cancels whichever of the writer and reader exist and is then rethrown.
 */
#include "ConversionEngine/video/AssetWriterPipeline.h"

#include "ConversionEngine/ConsoleText.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/errors/ErrorHandler.h"
#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "ConversionEngine/metadata/CreationDateStamp.h"
#include "ConversionEngine/metadata/OutputMetadata.h"
#include "ConversionEngine/metadata/WriterMetadata.h"
#include "ConversionEngine/source/CutShortSource.h"
#include "ConversionEngine/video/OutputColour.h"
#include "ConversionEngine/video/OutputDisplayMatrix.h"
#include "ConversionEngine/video/OutputFields.h"
#include "ConversionEngine/video/SourceTrackFormats.h"
#include "ConversionEngine/video/VideoFrameFeed.h"
#include "platform/foundation/Console.h"
#include "platform/media/AudioEncoderInput.h"
#include "platform/media/HdrMetadataReader.h"
#include "platform/media/VideoEncoderInput.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::media::AssetReader;
using platform::media::AssetReaderTrackOutput;
using platform::media::AssetWriter;
using platform::media::MediaError;
using platform::media::MediaException;
using platform::media::TrackKind;
namespace media = platform::media;

namespace
{

// The return after the switch catches a value outside the four listed cases and falls back to
// H.264.
media::VideoCodec writerCodec(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::h264:
        return media::VideoCodec::h264;
    case VideoCodec::hevc:
        return media::VideoCodec::hevc;
    case VideoCodec::prores422:
        return media::VideoCodec::proRes422;
    case VideoCodec::prores4444:
        return media::VideoCodec::proRes4444;
    }
    return media::VideoCodec::h264;
}

// Both an empty dominance and any unlisted value map to automatic parity.
media::FieldParity fieldParity(std::optional<FieldDominance> dominance)
{
    if (dominance == FieldDominance::topFieldFirst)
        return media::FieldParity::topFirst;
    if (dominance == FieldDominance::bottomFieldFirst)
        return media::FieldParity::bottomFirst;
    return media::FieldParity::automatic;
}

// What an HDR (PQ or HLG) source becomes in a codec that does not keep
// HEVC's Main 10: the depth the pictures are written in, under the source's
// tags. Empty for any other source.
QString hdrDepthLine(const media::VideoOutputSettings& settings)
{
    QString curve;
    if (settings.color.transfer == AVCOL_TRC_SMPTE2084)
        curve = QStringLiteral("PQ");
    else if (settings.color.transfer == AVCOL_TRC_ARIB_STD_B67)
        curve = QStringLiteral("HLG");
    else
        return {};
    // HEVC prints nothing here, because the caller's ten-bit branch prints its own Main 10 line
    // and this function is reached only outside that branch.
    switch (settings.codec) {
    case media::VideoCodec::h264:
        return QStringLiteral("⚠️ HDR source: H.264 is written in 8 bits (4:2:0), tagged ")
            + curve + QStringLiteral("; gradients may band (HEVC keeps 10 bits)");
    case media::VideoCodec::proRes422:
        return QStringLiteral("🌈 HDR source: ProRes 422 is written in 10 bits (4:2:2), tagged ")
            + curve;
    case media::VideoCodec::proRes4444:
        return QStringLiteral("🌈 HDR source: ProRes 4444 is written in 10 bits (4:4:4), tagged ")
            + curve;
    case media::VideoCodec::hevc:
        break;
    }
    return {};
}

// The caller chose this address and kept or removed what was there; a file
// still in the way is replaced (the same-file check ran before).
void removeExistingOutput(const QString& path)
{
    const QFileInfo existing(path);
    // A dangling symbolic link reports exists() as false, so isSymLink is tested too. unlink then
    // removes the link itself, not its target.
    if (!existing.exists() && !existing.isSymLink())
        return;
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        // errno is copied at once, before strerror, QString or QFileInfo calls can change it.
        const int code = errno;
        throw MediaException(MediaError { media::kPosixErrorDomain, code,
            QStringLiteral("The existing file “%1” could not be removed: %2")
                .arg(existing.fileName(), QString::fromLocal8Bit(std::strerror(code))),
            path });
    }
    Console::line(QStringLiteral("🗑️ Removed existing output file"));
}

// The console text uses the media layer's own description when one exists, else the fallback's
// description.
QString errorText(const std::optional<MediaError>& error, const ConversionError& fallback)
{
    return error ? error->description : fallback.errorDescription();
}

ConversionError translated(const std::optional<MediaError>& error, const ConversionError& fallback)
{
    // A media error goes through ErrorHandler into a ConversionError. Without one, the given
    // fallback is thrown unchanged.
    return error ? ErrorHandler::handleAVError(*error) : fallback;
}

} // namespace

AssetWriterPipeline::AssetWriterPipeline(EnhancedProgressTracker& tracker)
    : tracker_(tracker)
{
}

AssetWriterPipeline::~AssetWriterPipeline() = default;

void AssetWriterPipeline::progressUpdate(
    double value, const QString& message, ConversionPhase phase)
{
    tracker_.updateProgress(value, message, phase);
}

void AssetWriterPipeline::convertWithAssetWriter(
    std::shared_ptr<const media::Asset> asset, const VideoConversionRequest& request, int crf)
{
    // Later steps (level analysis, the reader, metadata, the feed) all read the asset from this
    // member.
    asset_ = std::move(asset);
    // The flag is read by the level analysis and the feeding loop. It may be null, and each reader
    // checks for that.
    stopRequested_ = request.stopRequested;
    try {
        // The order matters. Inputs must be added before startWriting, and the reader's outputs
        // are built from what prepare chose, so the reader starts after the writer.
        prepare(request, crf);
        startWriting();
        startReading(request);
        feed();
        finish(request.outputPath);
    } catch (...) {
        // Whatever this call wrote goes; a failed writer has already removed it.
        if (writer_)
            writer_->cancelWriting();
        if (reader_)
            reader_->cancelReading();
        throw;
    }
}

void AssetWriterPipeline::prepare(const VideoConversionRequest& request, int crf)
{
    progressUpdate(
        0.2, QStringLiteral("Setting up CRF conversion..."), ConversionPhase::configuring);
    removeExistingOutput(request.outputPath);

    // The container name comes from the codec and the chosen output format. A name the media layer
    // does not recognise throws before the writer is created.
    const QString fileType = writerFileType(request.settings.codec, request.settings.outputFormat);
    const auto assetFileType = media::assetFileTypeFromName(fileType);
    if (!assetFileType)
        throw ConversionError::unsupportedOutputFormat(fileType);
    writer_ = AssetWriter::create(request.outputPath, *assetFileType);

    // Only the first video track is converted. A file without one fails before any input is added.
    videoTrack_ = asset_->firstTrack(TrackKind::Video);
    if (!videoTrack_)
        throw ConversionError::invalidFileStructure(QStringLiteral("No video track found"));
    addVideoInput(request, crf);
    // Sound is optional. No audio track leaves audioInput_ null, and startReading and the feed
    // loop test for that.
    audioTrack_ = asset_->firstTrack(TrackKind::Audio);
    if (audioTrack_)
        addAudioInput(request);

    // The mode needs the source's nominal rate, and the announcement needs the output width and
    // height that addVideoInput stored. So both calls must follow it.
    frameRate_ = request.settings.frameRate;
    frameRateMode_ = decideFrameRateMode(frameRate_, videoTrack_->nominalFrameRate);
    announceFrameRateSchedule(
        frameRateMode_, outputSettings_.width, outputSettings_.height, frameRate_);
    // Metadata is applied while the writer is still being configured, before startWriting.
    applyMetadata(request);
}

void AssetWriterPipeline::addVideoInput(const VideoConversionRequest& request, int crf)
{
    // The source's format, the CRF and the requested codec, size and rate fix the output settings.
    // They stay in outputSettings_ for the reader's frame size and the frame-rate announcement.
    outputSettings_ = createVideoOutputSettings(sourceVideoFormat(*videoTrack_), crf,
        request.settings.codec, request.settings.resolution, request.settings.frameRate);

    media::VideoOutputSettings settings;
    settings.codec = writerCodec(outputSettings_.codec);
    settings.width = outputSettings_.width;
    settings.height = outputSettings_.height;
    settings.averageBitRate = outputSettings_.averageBitRate;
    settings.quality = outputSettings_.quality;
    settings.sampleAspectRatio = outputSettings_.sampleAspectRatio;
    // When the output settings carry no valid duration, one is derived from the track's nominal
    // rate.
    settings.frameDuration = outputSettings_.frameDuration.isValid()
        ? outputSettings_.frameDuration
        : sourceFrameDuration(videoTrack_->nominalFrameRate);
    // colour_ is kept because startReading passes its source and target matrices to the reader.
    colour_ = outputSettings_.colour;
    settings.color = colour_.tags;
    // PQ and HLG band visibly in 8 bits: HEVC keeps them in Main 10, with the
    // source's mastering display and light levels.
    if (outputSettings_.tenBit) {
        settings.tenBit = true;
        // The mastering display and light levels are read from the input file's stream, chosen by
        // the track's stream index.
        settings.hdr = media::readHdrStaticMetadata(request.inputPath, videoTrack_->streamIndex);
        Console::line(QStringLiteral("🌈 HDR source: HEVC Main 10 (10-bit)")
            + (settings.hdr.masteringDisplay
                    ? QStringLiteral(" with the mastering display metadata")
                    : QString()));
    } else if (const QString depth = hdrDepthLine(settings); !depth.isEmpty()) {
        Console::line(depth);
    }
    // The field order is read even when deinterlacing is requested, because startReading uses it
    // to decide whether to print the adaptive deinterlacing line.
    sourceFields_ = sourceFieldOrder(*videoTrack_, request.inputPath);
    // Under "Keep Original" interlaced pictures stay interlaced.
    if (!(request.deinterlacing && request.deinterlacing->shouldDeinterlace)) {
        fields_ = planOutputFields(*videoTrack_, sourceFields_, outputSettings_.codec,
            request.settings.frameRate, outputSettings_.width, outputSettings_.height);
        settings.fieldOrder = fields_.order;
    }
    // The stored orientation is kept; players turn the picture as the source's did.
    settings.displayMatrix = outputDisplayMatrix(
        videoTrack_->preferredTransform, outputSettings_.width, outputSettings_.height);
    // A refused video input becomes a conversionFailed error before addInput is called.
    if (!writer_->canAddInput(settings))
        throw ConversionError::conversionFailed(QStringLiteral("Cannot add video input to writer"));
    videoInput_ = writer_->addInput(settings);
    // This is taken from the finished settings, after codec, size and tenBit are filled in, and
    // startReading asks the reader for frames in exactly this format.
    videoPixelFormat_ = settings.pixelFormat();
}

void AssetWriterPipeline::addAudioInput(const VideoConversionRequest& request)
{
    // The plan chooses between copying the source's packets and encoding them. On the copy path no
    // level gain is measured, because the function returns before analyzeLevels.
    soundPlan_ = planVideoSound(*writer_, *audioTrack_, request.settings.sound);
    if (soundPlan_.copyPackets) {
        audioInput_ = writer_->addPassthroughInput(*audioTrack_);
        return;
    }
    // A sound the writer cannot take is left out rather than fed to no input.
    if (!writer_->canAddInput(soundPlan_.encoding)) {
        Console::line(
            QStringLiteral("⚠️ Audio input refused by the writer - converting without sound"));
        return;
    }
    // Levels are measured only after the writer accepts the encoding input, so refused sound costs
    // no analysis pass.
    audioInput_ = writer_->addInput(soundPlan_.encoding);
    analyzeLevels();
}

void AssetWriterPipeline::analyzeLevels()
{
    // The two targets differ only in the progress message. A target of none returns before
    // measuring, which leaves gains_ as constructed.
    switch (soundPlan_.levelTarget.kind()) {
    case AudioLevelTarget::Kind::dbFS:
        progressUpdate(0.2, QStringLiteral("Analyzing peak levels for dBFS normalization..."),
            ConversionPhase::analyzing);
        break;
    case AudioLevelTarget::Kind::integratedLUFS:
        progressUpdate(0.2, QStringLiteral("Analyzing integrated loudness (EBU R128)..."),
            ConversionPhase::analyzing);
        break;
    case AudioLevelTarget::Kind::none:
        return;
    }
    // The gain and limiter run at the output's rate, where the reader delivers.
    gains_ = AudioLevelAnalysis::measureGains(
        asset_, soundPlan_.levelTarget, stopRequested_, soundPlan_.encoding.sampleRate);
    // A stop raised during the measurement becomes a cancellation here, before the writer has
    // started.
    if (stopRequested_ && stopRequested_->load())
        throw ConversionError::cancelled();
}

void AssetWriterPipeline::applyMetadata(const VideoConversionRequest& request)
{
    // The editor's pending snapshot and the source's own items are merged with both paths. The
    // source metadata is passed again when the items are converted for the writer.
    const std::vector<OutputMetadataItem> items = buildOutputMetadata(request.pendingMetadata,
        sourceMetadataItems(asset_->metadata()), request.inputPath, request.outputPath);
    if (!items.empty())
        writer_->setMetadata(writerMetadataItems(items, asset_->metadata()));
}

void AssetWriterPipeline::startWriting()
{
    progressUpdate(
        0.25, QStringLiteral("Starting CRF conversion..."), ConversionPhase::processingVideo);
    // On failure, the writer's error or the fallback's text is printed first. The same error,
    // translated, is then thrown.
    if (!writer_->startWriting()) {
        const auto fallback
            = ConversionError::conversionFailed(QStringLiteral("Failed to start writing"));
        Console::line(
            QStringLiteral("❌ Writer failed to start: ") + errorText(writer_->error(), fallback));
        throw translated(writer_->error(), fallback);
    }
    Console::line(QStringLiteral("✅ Writer started successfully"));
}

void AssetWriterPipeline::startReading(const VideoConversionRequest& request)
{
    // The reader is created only after the writer has started, so a writer that fails to start
    // leaves reader_ null.
    reader_ = std::make_unique<AssetReader>(asset_);
    // Frames are requested in the encoder's pixel format and the output size, with the colour
    // matrices from prepare. Scaling and matrix conversion therefore happen in the reader.
    media::VideoReadSettings readSettings { videoPixelFormat_, outputSettings_.width,
        outputSettings_.height };
    readSettings.sourceMatrix = colour_.sourceMatrix;
    readSettings.matrix = colour_.matrix;
    if (request.deinterlacing && request.deinterlacing->shouldDeinterlace) {
        readSettings.deinterlace = true;
        // The request's field dominance chooses the parity, and an empty one leaves it automatic.
        readSettings.fieldParity = fieldParity(request.deinterlacing->fieldDominance);
        // Adaptive: progressive pictures (a progressive file, or progressive
        // frames of a mixed one) are left as they are.
        readSettings.deinterlaceOnlyInterlaced = request.deinterlacing->adaptiveMode;
        // Adaptive deinterlacing passes a progressive file untouched: nothing to announce.
        const bool interlaced = sourceFields_ == media::FieldOrder::TopFirst
            || sourceFields_ == media::FieldOrder::BottomFirst;
        // For example, an adaptive request on a file whose field order is neither TopFirst nor
        // BottomFirst prints nothing, while a non-adaptive request always prints the line.
        if (interlaced || !readSettings.deinterlaceOnlyInterlaced)
            Console::line(QStringLiteral("🎞️ Deinterlacing with YADIF before scaling"));
    } else if (fields_.deinterlaceFirst) {
        readSettings.deinterlace = true;
        readSettings.deinterlaceOnlyInterlaced = true;
    }
    videoOutput_ = AssetReaderTrackOutput::video(*videoTrack_, readSettings);
    reader_->addOutput(videoOutput_);
    // The audio output mirrors the input. A passthrough input gets packets, and an encoding input
    // gets decoded Float32 samples at the encoding's rate, channel count and layout. A null
    // audioInput_ adds no audio output.
    if (audioInput_ && soundPlan_.copyPackets) {
        audioOutput_ = AssetReaderTrackOutput::packets(*audioTrack_);
        reader_->addOutput(audioOutput_);
        Console::line(QStringLiteral("✅ Audio reader configured: the source's packets"));
    } else if (audioInput_) {
        const media::AudioOutputSettings& encoding = soundPlan_.encoding;
        audioOutput_ = AssetReaderTrackOutput::audio(*audioTrack_,
            media::AudioReadSettings { media::SampleFormat::Float32, encoding.sampleRate,
                encoding.channels, encoding.channelLayoutMask });
        reader_->addOutput(audioOutput_);
        Console::line(QStringLiteral("✅ Audio reader configured: ")
            + QString::number(encoding.sampleRate) + QStringLiteral("Hz, ")
            + QString::number(encoding.channels) + QStringLiteral(" channels"));
    }
    if (!reader_->startReading()) {
        const auto fallback
            = ConversionError::conversionFailed(QStringLiteral("Failed to start reading"));
        Console::line(
            QStringLiteral("❌ Reader failed to start: ") + errorText(reader_->error(), fallback));
        // The numeric code is printed only for errors reported by the media framework.
        if (reader_->error() && reader_->error()->isMediaFramework())
            Console::line(
                QStringLiteral("   AVError code: ") + QString::number(reader_->error()->code));
        throw translated(reader_->error(), fallback);
    }
    Console::line(QStringLiteral("✅ Reader started successfully"));
}

void AssetWriterPipeline::feed()
{
    // Only up-sampling is flagged to the loop. Keep-source and down-sampling both count as not
    // up-sampling here.
    const bool upsampling = frameRateMode_ == FrameRateMode::upsampling;
    // Where timestamps may restart, the asset's duration can be one joined
    // recording's: the schedule then holds gaps by its own limit instead of
    // ending the picture there.
    const platform::media::MediaTime scheduleEnd = asset_->timestampsMayRestart()
        ? platform::media::MediaTime::invalid()
        : asset_->duration();
    VideoFrameFeed video(*videoOutput_,
        VideoFrameFeed::Converter(
            FrameRateSchedule(frameRateMode_, frameDuration(frameRate_), scheduleEnd)));

    Console::line(QStringLiteral("🔄 Starting session with first video sample..."));
    // The first frame is peeked, not popped. Its time starts the session, and it leaves the feed
    // only after a successful append.
    const VideoFrameFeed::Frame* first = video.peek();
    if (!first)
        throw ConversionError::conversionFailed(QStringLiteral("No video samples available"));
    // The writer session opens at the first frame's own timestamp, before anything is appended.
    writer_->startSession(first->time);
    Console::line(
        QStringLiteral("✅ Writer session started at PTS: ") + shortestText(first->time.seconds()));

    // The loop receives the video feed, both inputs, the audio output (which may be null), the
    // stop flag, the gains and the asset's duration in seconds. Progress is reported under the
    // video processing phase.
    SampleFeedLoop loop(
        { video, *videoInput_, audioOutput_.get(), audioInput_, stopRequested_, gains_ },
        asset_->duration().seconds(), upsampling, [this](double value, const QString& message) {
            progressUpdate(value, message, ConversionPhase::processingVideo);
        });
    Console::line(QStringLiteral("🎬 Processing video sample #1 at PTS: ")
        + shortestText(first->time.seconds()) + QStringLiteral("s")
        + (upsampling ? QStringLiteral(" (upsampling)") : QString()));
    // The first frame is appended on its own, so a failure here can print the writer's status and
    // error before the loop starts.
    if (!loop.appendFirstFrame(*first)) {
        Console::line(QStringLiteral("❌ Failed to append first video sample"));
        Console::line(QStringLiteral("   Writer status: ")
            + QString::number(static_cast<int>(writer_->status())));
        Console::line(QStringLiteral("   Error: ")
            + (writer_->error() ? writer_->error()->description : QStringLiteral("none")));
        throw ConversionError::conversionFailed(
            QStringLiteral("Failed to append first video sample"));
    }
    video.pop();

    Console::line(QStringLiteral("🔄 Setting up processing callbacks..."));
    Console::line(audioInput_ ? QStringLiteral("🎵 Starting audio processing...")
                              : QStringLiteral("ℹ️ No audio track to process"));
    try {
        // run reports which stream ended last, and finish uses that only to pick its wording.
        lastStream_ = loop.run();
    } catch (const AppendFailure& failure) {
        // An append failure stops tracking with a message chosen by the failing stream. The error
        // is then translated from the writer's own error when it has one.
        const bool videoSide = failure.stream == LastStream::video;
        tracker_.stopTracking(videoSide ? QStringLiteral("Conversion failed")
                                        : QStringLiteral("CRF conversion failed"));
        throw translated(writer_->error(),
            ConversionError::conversionFailed(videoSide
                    ? QStringLiteral("Failed to append video sample")
                    : QStringLiteral("Failed to append audio sample")));
    }
}

void AssetWriterPipeline::finish(const QString& outputPath)
{
    announceCutShortSource(*reader_);
    // The cut-short announcement reads the reader's state before the writer is finished.
    const bool completed = writer_->finishWriting();
    // For example, when video ended last the messages say "Conversion"; when audio ended last they
    // say "CRF conversion".
    const bool videoLast = lastStream_ == LastStream::video;
    if (completed) {
        tracker_.completeTracking(videoLast
                ? QStringLiteral("✅ Conversion completed successfully!")
                : QStringLiteral("✅ CRF conversion completed successfully!"));
        Console::line(videoLast ? QStringLiteral("✅ Conversion completed")
                                : QStringLiteral("✅ CRF conversion completed"));
    } else {
        tracker_.stopTracking(videoLast ? QStringLiteral("Conversion failed")
                                        : QStringLiteral("CRF conversion failed"));
        throw translated(writer_->error(),
            ConversionError::conversionFailed(QStringLiteral("CRF conversion failed")));
    }
    // The date is stamped only after a completed finish, because a failed finish has already
    // thrown.
    CreationDateStamp::stampOutputCreationDate(outputPath);
}

} // namespace ConversionEngine
