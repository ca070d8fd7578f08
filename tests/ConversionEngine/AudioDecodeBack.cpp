/*
 * Reads audio files back for tests through the test-support probe and decoder and through FFmpeg
 * directly. probeAudio copies the first audio stream's description, or an error. decodeSound and
 * decodePresentedSound turn that stream into interleaved float samples in a DecodedSound, and
 * decodePresentedSound also cuts them to the QuickTime edit list. audioBitRate counts the stream's
 * packet bytes and divides by the length decodeSound finds, so it reads the file twice.
 * declaredMaxBitRate walks the bytes of the 'esds' box by hand.
 */
#include "AudioDecodeBack.h"

#include "support/MediaProbe.h"
#include "support/QuickTimeEditLists.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>

namespace audiotest
{

// Returns at the first failure with only error set, so sampleRate and channels stay 0 and ok() is
// false.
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
        // Samples are interleaved, so frame i of a channel sits at i * channels + channel; stereo
        // frame 3, right channel, is index 7. The channel must lie in [0, channels).
        const double x = samples[size_t(i * channels + channel)];
        sum += x * x;
    }
    return count > 0 ? std::sqrt(sum / double(count)) : 0;
}

double DecodedSound::rmsOfFirst(double seconds, int channel) const
{
    double sum = 0;
    // The count is clamped to the decoded length: 0.5 s at 48000 Hz asks for 24000 frames, but a
    // 10000-frame sound gives 10000. Zero or negative seconds give a count of 0 and a result of 0.
    const int64_t count = std::min<int64_t>(frames(), std::llround(seconds * sampleRate));
    for (int64_t i = 0; i < count; ++i) {
        const double x = samples[size_t(i * channels + channel)];
        sum += x * x;
    }
    return count > 0 ? std::sqrt(sum / double(count)) : 0;
}

double DecodedSound::peak() const
{
    // The loop ignores the interleaving, so the peak spans every channel.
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

DecodedSound decodePresentedSound(const QString& path)
{
    // Error, rate and channels are copied before any check, so every early return keeps them.
    testsupport::DecodedAudio decoded = testsupport::decodeAudio(path, true);
    DecodedSound sound;
    sound.error = decoded.error;
    sound.sampleRate = decoded.sampleRate;
    sound.channels = decoded.channels;
    const testsupport::ProbeResult probed = testsupport::probe(path);
    const testsupport::ProbedStream* audio = probed.first(QStringLiteral("audio"));
    QFile file(path);
    // A decode error stands as it is. A missing audio stream or a file that cannot be opened reads
    // as "no audio stream". On this path samples stay empty.
    if (!sound.ok() || !audio || !file.open(QIODevice::ReadOnly)) {
        sound.error = sound.ok() ? QStringLiteral("no audio stream") : sound.error;
        return sound;
    }
    const auto timings = testsupport::readQuickTimeTrackTimings(file);
    const auto timing = timings.find(audio->id);
    // With no timing for the stream's id, or no edit list, every decoded sample is kept.
    if (timing == timings.end() || !timing->second.hasEditList) {
        sound.samples = std::move(decoded.samples);
        return sound;
    }
    const testsupport::QuickTimeTrackTiming& track = timing->second;
    const int64_t frames = decoded.frames();
    for (const testsupport::QuickTimeEdit& edit : track.edits) {
        // Edits with a negative media time or a zero rate add no samples, and neither do any edits
        // when a time scale is not positive.
        if (edit.mediaTime < 0 || edit.rate == 0 || track.movieTimeScale <= 0
            || track.mediaTimeScale <= 0)
            continue;
        // Media ticks to decoded samples: an SBR stream decodes at twice
        // the rate its track counts.
        const int64_t first = edit.mediaTime * sound.sampleRate / track.mediaTimeScale;
        // As an example, media time 2048 at media scale 44100 with a decoded rate of 88200 gives
        // first = 4096, and a duration of 600 at movie scale 600 gives 88200 frames, one second.
        const int64_t count = edit.segmentDuration * sound.sampleRate / track.movieTimeScale;
        // The end is clamped to the decoded frames, so an edit that runs past them copies only
        // what exists. Edits are appended in their listed order.
        const int64_t end = std::min(frames, first + count);
        for (int64_t i = first; i < end; ++i)
            for (int c = 0; c < sound.channels; ++c)
                sound.samples.push_back(decoded.samples[size_t(i * sound.channels + c)]);
    }
    return sound;
}

double audioBitRate(const QString& path)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return 0;
    // Its result is unchecked. When no audio stream is found the index is negative, the loop is
    // skipped, and bytes stays 0.
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int64_t bytes = 0;
    AVPacket* packet = av_packet_alloc();
    // Every packet is read and released, and only the chosen stream's packets are counted.
    while (index >= 0 && packet && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == index)
            bytes += packet->size;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    // For example, 160000 bytes over a decoded 10 s gives 128000 bits per second.
    const double seconds = decodeSound(path).seconds();
    return seconds > 0 ? double(bytes) * 8.0 / seconds : 0;
}

int64_t declaredMaxBitRate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    // This is the first "esds" anywhere in the file, found without walking the box tree, and `at`
    // points at those four bytes.
    qsizetype at = bytes.indexOf("esds");
    if (at < 0)
        return 0;
    at += 4 + 4; // the box type, its version and flags
    // Reads past the end give 0, so a short box fails a tag check or reads zeros instead of
    // indexing out of range.
    auto byte = [&](qsizetype i) { return i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(0); };
    // A descriptor: its tag, then its size in 7-bit groups, high bit "more".
    auto enter = [&](uint8_t tag) {
        if (byte(at++) != tag)
            return false;
        // The size bytes are skipped, not summed: 0x80 0x80 0x80 0x22 is four bytes.
        while (at < bytes.size() && (byte(at++) & 0x80)) { }
        return true;
    };
    if (!enter(0x03)) // ES_Descriptor
        return 0;
    // The flags follow the 16-bit ES_ID, two bytes past the end of the size.
    const uint8_t flags = byte(at + 2);
    at += 3; // ES_ID, flags
    if (flags & 0x80)
        at += 2; // dependsOn_ES_ID
    if (flags & 0x40)
        at += 1 + byte(at); // URL
    if (flags & 0x20)
        at += 2; // OCR_ES_ID
    if (!enter(0x04)) // DecoderConfigDescriptor
        return 0;
    at += 1 + 1 + 3; // object type, stream type, buffer size
    if (at + 4 > bytes.size())
        return 0;
    // The four bytes are joined big-endian, so 00 01 F4 00 gives 128000.
    return int64_t(byte(at)) << 24 | int64_t(byte(at + 1)) << 16 | int64_t(byte(at + 2)) << 8
        | int64_t(byte(at + 3));
}

} // namespace audiotest
