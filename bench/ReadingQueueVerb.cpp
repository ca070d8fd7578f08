// quorvane-bench reading-queue IN MEASURED [--readings N]
// How long a loudness measurement waits behind metadata readings: queues N
// readings of IN (2,000 by default) the way the window starts them for a
// drop of N files, then measures MEASURED's loudness as a −16 LUFS conversion
// does, and prints how much longer that took than the same measurement with
// nothing queued.

#include "BenchVerb.h"

#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "ConversionEngine/settings/AudioLevelTarget.h"
#include "Quorvane/mainwindow/FileMetadataReader.h"
#include "platform/media/Asset.h"

#include <QFuture>

#include <cstdio>
#include <vector>

namespace
{

using ConversionEngine::AudioLevelTarget;
namespace AudioLevelAnalysis = ConversionEngine::AudioLevelAnalysis;

double measuredSeconds(const QString& measured)
{
    const auto asset = platform::media::Asset::open(measured);
    const bench::Stopwatch stopwatch;
    AudioLevelAnalysis::measureGains(asset, AudioLevelTarget::integratedLUFS(-16));
    return stopwatch.seconds();
}

int readingQueue(const QStringList& args)
{
    const bench::Options options(args);
    if (options.positional().size() != 2)
        return bench::fail(QStringLiteral("expected IN MEASURED"));
    const QString in = options.positional()[0];
    const QString measured = options.positional()[1];
    const int count = options.value(QStringLiteral("readings"), QStringLiteral("2000")).toInt();
    try {
        measuredSeconds(measured); // code and file pages in
        const double alone = measuredSeconds(measured);

        std::vector<QFuture<Quorvane::FileMetadataReading>> readings;
        readings.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            readings.push_back(Quorvane::startMetadataReading(in));
        const double queued = measuredSeconds(measured);

        const bench::Stopwatch drain;
        for (QFuture<Quorvane::FileMetadataReading>& reading : readings)
            reading.waitForFinished();
        std::printf("readings=%d alone_s=%.3f behind_readings_s=%.3f wait_s=%.3f "
                    "readings_left_s=%.3f\n",
            count, alone, queued, queued - alone, drain.seconds());
        return 0;
    } catch (const std::exception& error) {
        return bench::fail(QString::fromUtf8(error.what()));
    }
}

const bench::BenchVerb verb(
    QStringLiteral("reading-queue"), QStringLiteral("IN MEASURED [--readings N]"), readingQueue);

} // namespace
