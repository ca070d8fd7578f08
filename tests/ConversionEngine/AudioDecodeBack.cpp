#include "AudioDecodeBack.h"

#include "support/MediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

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

double audioBitRate(const QString& path)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int64_t bytes = 0;
    AVPacket* packet = av_packet_alloc();
    while (index >= 0 && packet && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == index)
            bytes += packet->size;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    const double seconds = decodeSound(path).seconds();
    return seconds > 0 ? double(bytes) * 8.0 / seconds : 0;
}

} // namespace audiotest
