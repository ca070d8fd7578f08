// quorvane-bench convert-audio IN OUT --format aiff|wav|caf|m4a
//     --codec aac|alac|pcm|he-aac|he-aac-v2 [--rate HZ] [--depth 16|24] [--bitrate BPS]
//     [--lufs TARGET | --dbfs TARGET]
// (HE-AAC takes no bit rate, as in the application: its encoder picks one.)
// One file through AudioConverter.extractAudio, as the batch converter runs
// it: the call on this (GUI) thread, the work on the converter's worker.

#include "BenchVerb.h"
#include "SoundOptions.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "platform/media/Asset.h"


#include <cstdio>

namespace
{

using namespace ConversionEngine;

int convertAudio(const QStringList& args)
{
    const bench::Options options(args);
    if (options.positional().size() != 2)
        return bench::fail(QStringLiteral("expected IN and OUT"));
    const QString in = options.positional()[0];
    const QString out = options.positional()[1];

    const QString formatName = options.value(QStringLiteral("format"), QStringLiteral("wav"));
    const auto format = fromRawValue<AudioFormat>(
        formatName == QLatin1String("caf") ? QStringLiteral("CAF") : formatName);
    if (!format)
        return bench::fail(QStringLiteral("unsupported format"));
    AudioSettings settings;
    if (const auto problem
        = bench::readEngineSound(options, QStringLiteral("codec"), QStringLiteral("pcm"), settings))
        return bench::fail(*problem);

    double duration = 0;
    try {
        duration = platform::media::Asset::open(in)->duration().seconds();
    } catch (const platform::media::MediaException& error) {
        return bench::fail(error.error().description);
    }

    AudioConverter converter;
    const bench::Stopwatch stopwatch;
    QFuture<void> future = converter.extractAudio(in, out, *format, settings);
    bench::runUntilFinished(future);
    const double seconds = stopwatch.seconds();
    try {
        future.waitForFinished();
    } catch (const std::exception& error) {
        return bench::fail(QString::fromUtf8(error.what()));
    }
    std::printf("seconds=%.3f realtime=%.1f peak_rss_mb=%.1f\n", seconds, duration / seconds,
        bench::peakRssMb());
    return 0;
}

const bench::BenchVerb verb(QStringLiteral("convert-audio"),
    QStringLiteral("IN OUT --format aiff|wav|caf|m4a --codec aac|alac|pcm|he-aac|he-aac-v2 "
                   "[--rate HZ] [--depth 16|24] [--bitrate BPS] [--lufs TARGET | --dbfs TARGET]"),
    convertAudio);

} // namespace
