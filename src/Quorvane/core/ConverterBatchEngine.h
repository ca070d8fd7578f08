/*
 * Binds the abstract batch engine to the engine's real converters, one for video and one for
 * audio, both built in the constructor and kept for this object's lifetime. The conversion calls
 * go straight through to them. The accessors hand out the converters themselves for callers that
 * need more than these two calls.
 */
#pragma once

#include "ConversionEngine/audio/AudioConverter.h"
#include "ConversionEngine/progress/MemoryManager.h"
#include "ConversionEngine/video/VideoConverter.h"
#include "Quorvane/core/BatchEngine.h"
#include "platform/foundation/Clock.h"

namespace Quorvane
{

// The batch converter's engine: the audio converter (sharing the batch's
// memory manager) and the video converter, each with a worker of its own.
class ConverterBatchEngine final : public BatchEngine
{
public:
    // The clock defaults to the system clock, and both converters are given the same one.
    ConverterBatchEngine(ConversionEngine::MemoryManager& memoryManager,
        platform::foundation::Clock& clock = platform::foundation::Clock::system());

    QFuture<void> convertAudio(const QString& inputPath, const QString& outputPath,
        ConversionEngine::AudioFormat outputFormat, const ConversionEngine::AudioSettings& settings,
        ProgressChannel progress) override;

    QFuture<void> convertVideo(const QString& inputPath, const QString& outputPath,
        const ConversionEngine::VideoConversionSettings& settings,
        std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing,
        ProgressChannel progress) override;

    // References to members: valid only while this engine lives.
    ConversionEngine::AudioConverter& audioConverter() { return audioConverter_; }
    ConversionEngine::VideoConverter& videoConverter() { return videoConverter_; }

private:
    // Declared before audioConverter_, so it is built first and destroyed last; the constructor's
    // initializer list follows the same order.
    ConversionEngine::VideoConverter videoConverter_;
    ConversionEngine::AudioConverter audioConverter_;
};

} // namespace Quorvane
