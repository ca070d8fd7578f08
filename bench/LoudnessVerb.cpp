// quorvane-bench loudness IN
// The integrated loudness of a file as the converter measures it before a
// loudness-normalised conversion: reading, decoding and the analysis, on
// this one thread.

#include "BenchVerb.h"

#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "platform/media/Asset.h"

#include <cstdio>

namespace
{

int loudness(const QStringList& args)
{
    const bench::Options options(args);
    if (options.positional().size() != 1)
        return bench::fail(QStringLiteral("expected IN"));
    const QString in = options.positional()[0];
    try {
        const double duration = platform::media::Asset::open(in)->duration().seconds();
        const bench::Stopwatch stopwatch;
        const auto result = ConversionEngine::AudioLevelAnalysis::analyzeIntegratedLoudness(in);
        const double seconds = stopwatch.seconds();
        std::printf("integrated_lufs=%.2f seconds=%.3f realtime=%.1f\n",
            double(result.integratedLUFS), seconds, duration / seconds);
        return 0;
    } catch (const std::exception& error) {
        return bench::fail(QString::fromUtf8(error.what()));
    }
}

const bench::BenchVerb verb(QStringLiteral("loudness"), QStringLiteral("IN"), loudness);

} // namespace
