/*
 * Forwards each conversion call of the batch engine to the converter it owns, moving the progress
 * channel (and, for video, the deinterlacing settings) into the call and returning that
 * converter's future unchanged.
 */
#include "Quorvane/core/ConverterBatchEngine.h"

namespace Quorvane
{

// Only the audio converter gets the memory manager, passed on as its address; the video converter
// gets only the clock.
ConverterBatchEngine::ConverterBatchEngine(
    ConversionEngine::MemoryManager& memoryManager, platform::foundation::Clock& clock)
    : videoConverter_(clock)
    , audioConverter_(&memoryManager, clock)
{
}

// Audio conversion is the audio converter's extraction.
QFuture<void> ConverterBatchEngine::convertAudio(const QString& inputPath,
    const QString& outputPath, ConversionEngine::AudioFormat outputFormat,
    const ConversionEngine::AudioSettings& settings, ProgressChannel progress)
{
    return audioConverter_.extractAudio(
        inputPath, outputPath, outputFormat, settings, std::move(progress));
}

QFuture<void> ConverterBatchEngine::convertVideo(const QString& inputPath,
    const QString& outputPath, const ConversionEngine::VideoConversionSettings& settings,
    std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing, ProgressChannel progress)
{
    return videoConverter_.convertVideo(
        inputPath, outputPath, settings, std::move(deinterlacing), std::move(progress));
}

} // namespace Quorvane
