// HE-AAC encoding speed (seconds of audio per second, one core) and memory:
//   build/bench/quorvane-bench heaac-encode --benchmark_filter=heAac
#include "platform/foundation/ResidentMemory.h"
#include "platform/media/heaac/HeAacEncoder.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace platform::media;

namespace
{

constexpr int kRate = 48000;

std::vector<float> noise(int frames, int channels)
{
    std::mt19937 rng(1);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (float& s : out)
        s = normal(rng);
    return out;
}

// Encodes `seconds` of 48 kHz stereo, fed in 4096-frame buffers as a reader
// delivers them. Reports the real-time factor, and the growth of resident
// memory over the run (flat: independent of the length).
void encodeStereo(benchmark::State& state, bool parametricStereo, int64_t bitRate)
{
    const int seconds = static_cast<int>(state.range(0));
    constexpr int kBuffer = 4096;
    const std::vector<float> buffer = noise(kBuffer, 2);
    const int buffers = seconds * kRate / kBuffer;
    uint64_t growth = 0;
    for (auto _ : state) {
        MediaError error;
        auto encoder = HeAacEncoder::create({ kRate, 2, bitRate, parametricStereo }, &error);
        size_t bytes = 0;
        // Memory is measured once the encoder runs, so one-off set-up does not count.
        for (const HeAacPacket& p : encoder->encode(buffer.data(), kBuffer))
            bytes += p.data.size();
        const uint64_t before = platform::foundation::residentMemoryBytes();
        for (int i = 1; i < buffers; ++i) {
            for (const HeAacPacket& p : encoder->encode(buffer.data(), kBuffer))
                bytes += p.data.size();
        }
        for (const HeAacPacket& p : encoder->flush())
            bytes += p.data.size();
        const uint64_t after = platform::foundation::residentMemoryBytes();
        growth = after > before ? after - before : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["realtime"]
        = benchmark::Counter(static_cast<double>(buffers) * kBuffer / kRate * state.iterations(),
            benchmark::Counter::kIsRate);
    state.counters["rss_growth_kib"] = static_cast<double>(growth) / 1024.0;
}

void heAacStereo64k(benchmark::State& state)
{
    encodeStereo(state, false, 64000);
}
void heAacV2Stereo24k(benchmark::State& state)
{
    encodeStereo(state, true, 24000);
}

} // namespace

BENCHMARK(heAacStereo64k)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(heAacV2Stereo24k)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

// quorvane-bench heaac-encode [--benchmark_* flags]: runs the encoder
// benchmarks above with Google Benchmark's runner.
#include "BenchVerb.h"

namespace
{
const bench::BenchVerb heAacEncodeVerb(QStringLiteral("heaac-encode"),
    QStringLiteral("[--benchmark_filter=REGEX ...]"), [](const QStringList& args) {
        std::vector<QByteArray> storage { QByteArrayLiteral("quorvane-bench") };
        for (const QString& arg : args)
            storage.push_back(arg.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        int argc = static_cast<int>(argv.size());
        benchmark::Initialize(&argc, argv.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
} // namespace
