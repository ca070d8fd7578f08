#include "AudioDecodeBack.h"

#include "support/MediaProbe.h"

#include <algorithm>
#include <cmath>

namespace audiotest
{

AudioStreamFacts probeAudio(const QString& path)
{
    AudioStreamFacts facts;
    const testsupport::ProbeResult probed = testsupport::probe(path);
    if (!probed.ok()) {
        facts.error = probed.error;
        return facts;
    }
    const testsupport::ProbedStream* audio = probed.first(QStringLiteral("audio"));
    if (!audio) {
        facts.error = QStringLiteral("no audio stream");
        return facts;
    }
    facts.codecName = audio->codecName;
    facts.sampleRate = audio->sampleRate;
    facts.channels = audio->channels;
    facts.channelLayout = audio->channelLayout;
    facts.bitsPerCodedSample = audio->bitsPerCodedSample;
    facts.bitsPerRawSample = audio->bitsPerRawSample;
    facts.profileName = audio->profileName;
    return facts;
}

double DecodedSound::rms(int channel) const
{
    double sum = 0;
    const int64_t count = frames();
    for (int64_t i = 0; i < count; ++i) {
        const double x = samples[size_t(i * channels + channel)];
        sum += x * x;
    }
    return count > 0 ? std::sqrt(sum / double(count)) : 0;
}

double DecodedSound::peak() const
{
    double peak = 0;
    for (float x : samples)
        peak = std::max(peak, double(std::fabs(x)));
    return peak;
}

DecodedSound decodeSound(const QString& path)
{
    testsupport::DecodedAudio decoded = testsupport::decodeAudio(path);
    DecodedSound sound;
    sound.error = decoded.error;
    sound.sampleRate = decoded.sampleRate;
    sound.channels = decoded.channels;
    sound.samples = std::move(decoded.samples);
    return sound;
}

} // namespace audiotest
