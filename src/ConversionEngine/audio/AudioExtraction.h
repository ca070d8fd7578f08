#pragma once

#include "ConversionEngine/levels/AudioLevelGains.h"
#include "ConversionEngine/progress/TrackerUpdates.h"
#include "ConversionEngine/settings/AudioFormat.h"
#include "ConversionEngine/settings/AudioSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetWriter.h"

#include <QString>

#include <atomic>
#include <memory>

namespace ConversionEngine
{

// What one audio conversion is asked to do.
struct AudioExtractionRequest {
    QString inputPath;
    QString outputPath;
    AudioFormat outputFormat = AudioFormat::wav;
    AudioSettings settings;
};

// One audio conversion, start to end, on the converter's worker thread:
// validation, level analysis, opening reader and writer, the sample copy and
// the completion check. Reports to the tracker through `tracker`; throws on
// failure (ConversionError, or the media layer's and the loudness analyser's
// own errors as platform::media::MediaException where they are passed on
// untranslated).
//
// A failure after writing has started cancels the writer, so the output is
// either complete or absent.
class AudioExtraction
{
public:
    AudioExtraction(AudioExtractionRequest request, TrackerUpdates tracker,
        platform::foundation::Clock& clock, const std::atomic<bool>& stopRequested);
    ~AudioExtraction();
    AudioExtraction(const AudioExtraction&) = delete;
    AudioExtraction& operator=(const AudioExtraction&) = delete;

    void run();

private:
    // The converter is going away: end without a result.
    void throwIfStopped() const;
    void validate();
    void loadReadableAsset();
    void checkSampleRate();
    void analyzeLevels();
    // The rate the output is written at, where the level stages run.
    int levelProcessingRate() const;
    void openInput();
    void openOutput();
    double checkedDuration();
    void copySamples(double durationSeconds);
    void checkCompletion();
    // Stops the tracker with `text`, then throws `error`.
    template <typename Error> [[noreturn]] void fail(const QString& text, const Error& error);

    AudioExtractionRequest request_;
    TrackerUpdates tracker_;
    platform::foundation::Clock& clock_;
    const std::atomic<bool>& stopRequested_;

    std::shared_ptr<const platform::media::Asset> asset_;
    AudioLevelGains gains_;
    std::unique_ptr<platform::media::AssetReader> reader_;
    std::shared_ptr<platform::media::AssetReaderTrackOutput> output_;
    platform::media::AudioStreamDescription source_;
    std::unique_ptr<platform::media::AssetWriter> writer_;
    platform::media::AssetWriterInput* input_ = nullptr;
};

} // namespace ConversionEngine
