/*
 * Ties the HE-AAC parts together. create picks a plan, opens the AAC-LC core, the SBR encoder and,
 * for v2, the PS encoder, and builds the AudioSpecificConfig. process turns interleaved input into
 * planar chunks of up to 1024 frames. It downmixes them through PS when present, then feeds SBR
 * analysis and the core. collect pairs each core packet with the SBR and PS data of the same index
 * and splices that data in as a fill element. flush pads with silence to the packet count the
 * input needs, feeds look-ahead to SBR and PS only, then finishes the core.
 */
#include "platform/media/heaac/HeAacEncoder.h"

#include "platform/foundation/Console.h"
#include "platform/media/heaac/HeAacAudioSpecificConfig.h"
#include "platform/media/heaac/HeAacCoreEncoder.h"
#include "platform/media/heaac/HeAacFillElement.h"
#include "platform/media/heaac/HeAacStreamPlan.h"
#include "platform/media/heaac/PsEncoder.h"
#include "platform/media/heaac/SbrEncoder.h"

#include <algorithm>
#include <cmath>

namespace platform::media
{

using namespace heaac;

namespace
{

constexpr int kFrame = 2048; // output samples per packet
constexpr int kSbrDelay = 962; // decoder's SBR analysis/synthesis and slot offset
constexpr int kChunk = 1024; // input frames processed at a time

} // namespace

// packetIndex numbers the packets handed out and selects the matching SBR and PS frames.
// inputFrames counts every frame that has passed through process, including flush's silence.
// flushed stops further output.
struct HeAacEncoder::Impl {
    HeAacStreamPlan plan;
    std::unique_ptr<CoreEncoder> core;
    std::unique_ptr<SbrEncoder> sbr;
    std::unique_ptr<PsEncoder> ps;
    std::vector<uint8_t> audioSpecificConfig;
    int priming = 0;
    int64_t inputFrames = 0;
    int64_t packetIndex = 0;
    bool flushed = false;
    std::vector<std::vector<float>> planar;

    // `toCore` false: only the SBR and PS analyses see the samples (the
    // look-ahead the last packets need).
    void process(
        const float* interleaved, int frames, std::vector<HeAacPacket>& out, bool toCore = true);
    void collect(std::vector<HeAacPacket>& out);
};

std::unique_ptr<HeAacEncoder> HeAacEncoder::create(const HeAacConfig& config, MediaError* error)
{
    auto fail = [&](int code, const QString& text) -> std::unique_ptr<HeAacEncoder> {
        if (error)
            *error = MediaError { kMediaErrorDomain, code, text, std::nullopt };
        return nullptr;
    };

    bool parametricStereo = config.parametricStereo;
    // Mono input with PS requested falls back to plain HE-AAC with a console warning instead of
    // failing.
    if (parametricStereo && config.channels == 1) {
        foundation::Console::line(QStringLiteral(
            "⚠️ HE-AAC v2 needs stereo input; encoding the mono input as HE-AAC"));
        parametricStereo = false;
    }
    QString why;
    const std::optional<HeAacStreamPlan> plan = HeAacStreamPlan::make(
        config.sampleRate, config.channels, config.bitRate, parametricStereo, &why);
    if (!plan)
        return fail(MediaErrorCode::unknown, why);

    auto impl = std::make_unique<Impl>();
    impl->plan = *plan;
    CoreEncoder::Settings core;
    core.outputRate = plan->outputRate;
    core.channels = plan->coreChannels;
    core.bitRate = plan->coreBitRate;
    // The core codes up to where SBR takes over, with a margin for the core's
    // own low-pass roll-off.
    core.cutoffHz = std::min((plan->tables.kx + 2) * plan->outputRate / 128, plan->outputRate / 4);
    MediaError coreError;
    impl->core = CoreEncoder::create(core, &coreError);
    if (!impl->core) {
        if (error)
            *error = coreError;
        return nullptr;
    }
    impl->sbr = std::make_unique<SbrEncoder>(plan->sbr, plan->tables);
    if (plan->parametricStereo)
        impl->ps = std::make_unique<PsEncoder>(plan->psParameterBands, plan->psEnvelopes);

    // A mono HE-AAC stream says explicitly that it carries no PS, or FFmpeg
    // decodes it as two identical channels.
    impl->audioSpecificConfig = plan->coreChannels == 1 && !plan->parametricStereo
        ? makeAudioSpecificConfig(SbrSignalling::BackwardCompatible, plan->outputRate, 1, false)
        : makeAudioSpecificConfig(SbrSignalling::Hierarchical, plan->outputRate, plan->coreChannels,
            plan->parametricStereo);
    // Priming is in output samples, so the core's half-rate delay is doubled before the SBR delay
    // and, with PS, the PS delay are added. A core delay of 1024 gives 2·1024 + 962 = 3010 without
    // PS.
    impl->priming = 2 * impl->core->coreDelay() + kSbrDelay + (impl->ps ? PsEncoder::kDelay : 0);
    // One kChunk scratch buffer per input channel, reused by process.
    impl->planar.assign(static_cast<size_t>(config.channels), std::vector<float>(kChunk));
    return std::unique_ptr<HeAacEncoder>(new HeAacEncoder(std::move(impl)));
}

HeAacEncoder::HeAacEncoder(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}

HeAacEncoder::~HeAacEncoder() = default;

const std::vector<uint8_t>& HeAacEncoder::audioSpecificConfig() const
{
    return impl_->audioSpecificConfig;
}

int HeAacEncoder::primingSamples() const
{
    return impl_->priming;
}

int HeAacEncoder::sampleRate() const
{
    return impl_->plan.outputRate;
}

int HeAacEncoder::outputChannels() const
{
    // A PS stream decodes to two channels from a mono core; otherwise the decoder returns the
    // input's channel count.
    return impl_->plan.parametricStereo ? 2 : impl_->plan.inputChannels;
}

bool HeAacEncoder::parametricStereo() const
{
    return impl_->plan.parametricStereo;
}

int64_t HeAacEncoder::bitRate() const
{
    return impl_->plan.bitRate;
}

int64_t HeAacEncoder::coreBitRate() const
{
    return impl_->plan.coreBitRate;
}

std::vector<HeAacPacket> HeAacEncoder::encode(const float* interleaved, int frames)
{
    std::vector<HeAacPacket> out;
    // After flush, input is ignored and no packets come out.
    if (impl_->flushed)
        return out;
    impl_->process(interleaved, frames, out);
    return out;
}

std::vector<HeAacPacket> HeAacEncoder::flush()
{
    std::vector<HeAacPacket> out;
    if (impl_->flushed)
        return out;
    // Packets until the decoded output reaches the last input sample; the
    // core codes one frame fewer (its own delay adds the last packet).
    const int64_t packets = (impl_->inputFrames + impl_->priming + kFrame - 1) / kFrame;
    const int64_t coreFrames = packets - 1;
    const std::vector<float> silence(static_cast<size_t>(kChunk) * impl_->plan.inputChannels, 0.0f);
    // Silence goes in chunks of at most kChunk until inputFrames reaches coreFrames·2048; going
    // from 10000 to 12288 takes chunks of 1024, 1024 and 240.
    while (impl_->inputFrames < coreFrames * kFrame)
        impl_->process(silence.data(),
            static_cast<int>(std::min<int64_t>(kChunk, coreFrames * kFrame - impl_->inputFrames)),
            out);
    // The last packets' SBR and PS data look a little further ahead.
    for (int i = 0; i < kFrame / kChunk; ++i)
        impl_->process(silence.data(), kChunk, out, false);
    // finish pads or trims the core to coreFrames and drains it; collect then wraps every packet
    // still queued.
    impl_->core->finish(coreFrames);
    impl_->collect(out);
    impl_->flushed = true;
    return out;
}

void HeAacEncoder::Impl::process(
    const float* interleaved, int frames, std::vector<HeAacPacket>& out, bool toCore)
{
    const int channels = plan.inputChannels;
    for (int done = 0; done < frames;) {
        // At most kChunk frames per pass, the size of each planar buffer.
        const int n = std::min(kChunk, frames - done);
        for (int c = 0; c < channels; ++c) {
            float* dst = planar[static_cast<size_t>(c)].data();
            // In interleaved input, frame done+i of channel c sits at (done+i)·channels + c.
            const float* src = interleaved + static_cast<ptrdiff_t>(done) * channels + c;
            // A non-finite sample would stall the AAC encoder and spread
            // through the filter banks' state: it becomes silence.
            for (int i = 0; i < n; ++i) {
                const float x = src[static_cast<ptrdiff_t>(i) * channels];
                dst[i] = std::isfinite(x) ? x : 0.0f;
            }
        }
        if (ps) {
            // PS merges the two channels into one signal, and SBR and the core receive that signal
            // with the size PS returns rather than n.
            const std::vector<float> mono = ps->process(planar[0].data(), planar[1].data(), n);
            const float* signal[] = { mono.data() };
            sbr->analyse(signal, static_cast<int>(mono.size()));
            if (toCore)
                core->push(signal, static_cast<int>(mono.size()));
        } else {
            // The second pointer is null for mono input.
            const float* signal[] = { planar[0].data(), channels > 1 ? planar[1].data() : nullptr };
            sbr->analyse(signal, n);
            if (toCore)
                core->push(signal, n);
        }
        inputFrames += n;
        done += n;
        // Packets are collected after every chunk, so each call returns whatever the core finished
        // during it.
        collect(out);
    }
}

void HeAacEncoder::Impl::collect(std::vector<HeAacPacket>& out)
{
    while (std::optional<std::vector<uint8_t>> packet = core->takePacket()) {
        // An SBR header goes into every headerInterval-th packet, starting with packet 0.
        const bool header = packetIndex % plan.sbr.headerInterval == 0;
        BitWriter psData;
        // PS data is built first because it is passed into the SBR frame.
        if (ps)
            psData = ps->encodeFrame(packetIndex, header);
        const BitWriter sbrData = sbr->encodeFrame(packetIndex, ps ? &psData : nullptr);
        // Splices the SBR bits into the raw AAC frame just before its END element.
        std::optional<std::vector<uint8_t>> data = insertSbrFillElement(*packet, sbrData);
        if (!data) {
            throw MediaException(MediaError { kMediaErrorDomain, MediaErrorCode::unknown,
                QStringLiteral("The AAC encoder produced a frame "
                               "without an end element"),
                std::nullopt });
        }
        // pts is packetIndex·2048 − priming, so with priming 3010 the first packet starts at −3010
        // and the second at −962.
        out.push_back(HeAacPacket { std::move(*data), packetIndex * kFrame - priming, kFrame });
        ++packetIndex;
    }
}

} // namespace platform::media
