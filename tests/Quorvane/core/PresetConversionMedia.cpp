/*
 * Builds a stereo 44.1 kHz WAV of half-amplitude noise lasting the given seconds through the
 * shared audio fixture maker, and returns that maker's result.
 */
#include "PresetConversionMedia.h"

#include "support/MediaFixtures.h"

namespace presettest
{

QString makeStereoSource(const QString& path, double seconds)
{
    testsupport::AudioFixtureOptions options;
    options.container = testsupport::AudioContainer::Wav;
    options.sampleRate = 44100;
    options.channels = 2;
    options.durationSeconds = seconds;
    options.signal = testsupport::Signal::Noise;
    options.amplitude = 0.5;
    return testsupport::makeAudioFile(path, options);
}

} // namespace presettest
