/*
 * Builds reproducible test signals, drives an HeAacEncoder and FFmpeg's "aac" decoder end to end,
 * and measures what comes out. encode feeds interleaved float input in a fixed cycle of uneven
 * chunks and keeps the packets, AudioSpecificConfig and priming. decode passes that config to
 * FFmpeg as extradata and returns interleaved floats with a count of refused packets. The
 * remaining functions measure mono float vectors: band power from windowed ComplexFft spectra, a
 * per-block band envelope, cross-correlation lag and coefficient, and RMS level in dB.
 */
#include "HeAacTestSupport.h"

#include "platform/media/heaac/HeAacFft.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace heaac_test
{

std::vector<float> pinkNoise(int rate, int channels, double seconds, float rms, unsigned seed)
{
    (void)rate;
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames * static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        // Each channel gets its own generator seeded with seed + 7919·c, so channels carry
        // different noise while every run with the same seed yields the same samples.
        std::mt19937 rng(seed + static_cast<unsigned>(c) * 7919u);
        std::normal_distribution<double> normal;
        // Paul Kellet's filter: −3 dB per octave within ±0.05 dB above 10 Hz.
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        std::vector<double> pink(frames);
        double power = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            const double w = normal(rng);
            b0 = 0.99886 * b0 + w * 0.0555179;
            b1 = 0.99332 * b1 + w * 0.0750759;
            b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856;
            b4 = 0.55000 * b4 + w * 0.5329522;
            b5 = -0.7616 * b5 - w * 0.0168980;
            pink[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
            // b6 is updated after it is summed, so each output sample picks up the previous
            // sample's white value.
            b6 = w * 0.115926;
            power += pink[i] * pink[i];
        }
        // Scales each channel to exactly the requested RMS over its whole length. The max with 1
        // keeps the divisor nonzero when frames is zero, in which case the output is empty anyway.
        const double scale = rms / std::sqrt(power / std::max<size_t>(frames, 1));
        for (size_t i = 0; i < frames; ++i)
            out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)]
                = static_cast<float>(pink[i] * scale);
    }
    return out;
}

std::vector<float> multiTone(
    int rate, int channels, double seconds, const std::vector<double>& hz, float amplitude)
{
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0.0;
        for (size_t t = 0; t < hz.size(); ++t)
            sum += std::sin(2.0 * std::numbers::pi * hz[t] * double(i) / rate + 0.7 * double(t));
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)]
                = static_cast<float>(amplitude * sum);
    }
    return out;
}

Encoded encode(const platform::media::HeAacConfig& config, const std::vector<float>& interleaved)
{
    platform::media::MediaError error;
    auto encoder = platform::media::HeAacEncoder::create(config, &error);
    Encoded result;
    // If create refuses the config, the result is empty: no config bytes, no packets, priming 0.
    if (!encoder)
        return result;
    result.audioSpecificConfig = encoder->audioSpecificConfig();
    result.priming = encoder->primingSamples();
    const int channels = config.channels;
    const int total = static_cast<int>(interleaved.size()) / channels;
    // The cycle of 1000, 4096, 333, 2048 and 1 frames sums to 7478, so chunk edges drift against
    // the 2048-sample frames and include a single-frame call.
    static const int chunks[] = { 1000, 4096, 333, 2048, 1 };
    int done = 0;
    for (int i = 0; done < total; ++i) {
        const int n = std::min(chunks[i % 5], total - done);
        auto packets
            = encoder->encode(interleaved.data() + static_cast<size_t>(done) * channels, n);
        result.packets.insert(result.packets.end(), packets.begin(), packets.end());
        done += n;
    }
    auto tail = encoder->flush();
    result.packets.insert(result.packets.end(), tail.begin(), tail.end());
    return result;
}

Decoded decode(const Encoded& encoded)
{
    Decoded result;
    const AVCodec* codec = avcodec_find_decoder_by_name("aac");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // FFmpeg requires extradata to be followed by AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes, which
    // av_mallocz provides. avcodec_free_context releases the buffer along with the context.
    context->extradata = static_cast<uint8_t*>(
        av_mallocz(encoded.audioSpecificConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(
        encoded.audioSpecificConfig.begin(), encoded.audioSpecificConfig.end(), context->extradata);
    context->extradata_size = static_cast<int>(encoded.audioSpecificConfig.size());
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        result.errors = 1;
        return result;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains every frame the decoder has ready, reading it as planar float (one plane per channel)
    // and re-interleaving sample by sample. Channel count and rate are taken from the last frame.
    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            result.channels = frame->ch_layout.nb_channels;
            result.sampleRate = frame->sample_rate;
            for (int i = 0; i < frame->nb_samples; ++i) {
                for (int c = 0; c < result.channels; ++c) {
                    const float* plane = reinterpret_cast<const float*>(frame->extended_data[c]);
                    result.samples.push_back(plane[i]);
                }
            }
            av_frame_unref(frame);
        }
    };
    for (const auto& p : encoded.packets) {
        av_new_packet(packet, static_cast<int>(p.data.size()));
        std::copy(p.data.begin(), p.data.end(), packet->data);
        if (avcodec_send_packet(context, packet) < 0)
            ++result.errors;
        av_packet_unref(packet);
        receive();
    }
    // A null packet starts draining, so the decoder's last buffered frames come out.
    avcodec_send_packet(context, nullptr);
    receive();
    result.profile = context->profile;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return result;
}

std::vector<float> channel(
    const std::vector<float>& interleaved, int channels, int index, int first, int count)
{
    const int frames = static_cast<int>(interleaved.size()) / channels;
    // A negative count means "to the end", and a range past the end is trimmed. A negative first
    // starts at 0 without extending the range: with 10 frames, first −2 and count 5 give frames
    // 0…2.
    const int end = count < 0 ? frames : std::min(frames, first + count);
    std::vector<float> out;
    for (int i = std::max(first, 0); i < end; ++i)
        out.push_back(interleaved[static_cast<size_t>(i) * channels + static_cast<size_t>(index)]);
    return out;
}

std::vector<Band> thirdOctaveBands(const std::vector<float>& signal, int rate)
{
    constexpr int kSize = 4096;
    platform::media::heaac::ComplexFft fft(kSize);
    std::vector<double> spectrum(kSize / 2 + 1, 0.0);
    std::vector<float> re(kSize), im(kSize);
    int blocks = 0;
    // Blocks of 4096 with 50% overlap (hop 2048). A trailing partial block is ignored, and a
    // signal shorter than 4096 gives zero power in every band.
    for (size_t start = 0; start + kSize <= signal.size(); start += kSize / 2, ++blocks) {
        for (int n = 0; n < kSize; ++n) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kSize);
            re[static_cast<size_t>(n)]
                = static_cast<float>(signal[start + static_cast<size_t>(n)] * window);
            im[static_cast<size_t>(n)] = 0.0f;
        }
        fft.transform(re.data(), im.data());
        for (int k = 0; k <= kSize / 2; ++k)
            spectrum[static_cast<size_t>(k)]
                += double(re[static_cast<size_t>(k)]) * re[static_cast<size_t>(k)]
                + double(im[static_cast<size_t>(k)]) * im[static_cast<size_t>(k)];
    }
    std::vector<Band> bands;
    // Centres from i = −13 start near 49.6 Hz, and each band spans a sixth of an octave either
    // side. At 48000 Hz the last band below 24000 Hz is i = 13, with centre about 20.2 kHz and
    // upper edge 22.6 kHz, giving 27 bands.
    for (int i = -13;; ++i) { // 1000 Hz · 2^(i/3), from 50 Hz
        const double centre = 1000.0 * std::pow(2.0, i / 3.0);
        const double low = centre * std::pow(2.0, -1.0 / 6.0);
        const double high = centre * std::pow(2.0, 1.0 / 6.0);
        if (high > rate / 2.0)
            break;
        double power = 0.0;
        for (int k = 0; k <= kSize / 2; ++k) {
            // Bins lie rate/4096 apart (11.7 Hz at 48000 Hz), and each bin counts toward the band
            // whose half-open range contains it. The lowest bands therefore hold only one or two
            // bins.
            const double f = double(k) * rate / kSize;
            if (f >= low && f < high)
                power += spectrum[static_cast<size_t>(k)];
        }
        bands.push_back(Band { low, high, blocks ? power / blocks : 0.0 });
    }
    return bands;
}

std::vector<double> bandEnvelope(
    const std::vector<float>& signal, int rate, double low, double high, int block)
{
    platform::media::heaac::ComplexFft fft(block);
    std::vector<float> re(static_cast<size_t>(block)), im(static_cast<size_t>(block));
    std::vector<double> envelope;
    // Unwindowed, non-overlapping blocks. Each envelope value is the raw summed bin power in [low,
    // high) for one block, with no averaging, and a trailing partial block is dropped.
    for (size_t start = 0; start + static_cast<size_t>(block) <= signal.size();
         start += static_cast<size_t>(block)) {
        for (int n = 0; n < block; ++n) {
            re[static_cast<size_t>(n)] = signal[start + static_cast<size_t>(n)];
            im[static_cast<size_t>(n)] = 0.0f;
        }
        fft.transform(re.data(), im.data());
        double power = 0.0;
        for (int k = 0; k <= block / 2; ++k) {
            const double f = double(k) * rate / block;
            if (f >= low && f < high)
                power += double(re[static_cast<size_t>(k)]) * re[static_cast<size_t>(k)]
                    + double(im[static_cast<size_t>(k)]) * im[static_cast<size_t>(k)];
        }
        envelope.push_back(power);
    }
    return envelope;
}

int correlationLag(const std::vector<float>& a, const std::vector<float>& b, int maxLag)
{
    const int n = static_cast<int>(std::min(a.size(), b.size()));
    int bestLag = 0;
    double best = -1e300;
    // Plain dot products, not normalised; i stays maxLag away from both ends so that b[i + lag] is
    // in range for every lag. A positive result means b is delayed against a, and ties keep the
    // more negative lag. If the vectors are no longer than 2·maxLag, every sum is zero and −maxLag
    // is returned.
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (int i = maxLag; i < n - maxLag; ++i)
            sum += double(a[static_cast<size_t>(i)]) * b[static_cast<size_t>(i + lag)];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    // Zero-lag normalised correlation over the shorter length, between −1 and 1. It returns 0 when
    // either signal is silent.
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double rmsDb(const std::vector<float>& signal)
{
    double power = 0.0;
    for (float s : signal)
        power += double(s) * s;
    power /= std::max<size_t>(signal.size(), 1);
    // Mean square in dB relative to a full scale of 1.0, so an RMS of 0.1 gives −20 dB. Silence or
    // an empty signal is floored at −300 dB.
    return 10.0 * std::log10(std::max(power, 1e-30));
}

} // namespace heaac_test
