#pragma once

#include "ConversionEngine/settings/AudioFormat.h"
#include "ConversionEngine/settings/AudioSettings.h"
#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "ConversionEngine/settings/VideoConversionSettings.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace Quorvane
{

// A file's progress values, 0...1, delivered on the GUI thread.
using ProgressChannel = std::function<void(double)>;

// The two engine calls the batch converter makes, one file at a time. The
// real one hands them to the audio and video converters; tests put fakes in
// their place that finish each file when the test says so.
//
// Both calls are made on the GUI thread and return at once: the future
// finishes when the file is done, or carries the exception it failed with
// (ConversionEngine::ConversionError, platform::media::MediaException, ...).
class BatchEngine
{
public:
    virtual ~BatchEngine() = default;

    virtual QFuture<void> convertAudio(const QString& inputPath, const QString& outputPath,
        ConversionEngine::AudioFormat outputFormat, const ConversionEngine::AudioSettings& settings,
        ProgressChannel progress)
        = 0;

    virtual QFuture<void> convertVideo(const QString& inputPath, const QString& outputPath,
        const ConversionEngine::VideoConversionSettings& settings,
        std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing,
        ProgressChannel progress)
        = 0;
};

} // namespace Quorvane
