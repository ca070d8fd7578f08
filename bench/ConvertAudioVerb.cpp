// quorvane-bench convert-audio IN OUT --format aiff|wav|caf|m4a
//     --codec aac|alac|pcm|he-aac|he-aac-v2 [--rate HZ] [--depth 16|24] [--bitrate BPS]
//     [--lufs TARGET | --dbfs TARGET]
// (HE-AAC takes no bit rate, as in the application: its encoder picks one.)
// One file through AudioConverter.extractAudio, as the batch converter runs
// it: the call on this (GUI) thread, the work on the converter's worker.

#include "BenchVerb.h"

#include "ConversionEngine/AudioConverter.h"
#include "ConversionEngine/ConversionError.h"
#include "platform/media/Asset.h"

#include <QEventLoop>
#include <QFutureWatcher>

#include <cstdio>

namespace
{

using namespace ConversionEngine;

template <typename E, typename R> std::optional<E> parse(const QString& name, R raw)
{
    std::optional<E> value = fromRawValue<E>(raw);
    if (!value)
        bench::fail(QStringLiteral("unsupported ") + name);
    return value;
}

// The codec's raw value from its name on the command line: the HE-AAC ones
// ("HE-AAC", "HE-AAC v2") are spelled without capitals or blanks there.
QString codecRawValue(const QString& name)
{
    if (name == QLatin1String("he-aac"))
        return QStringLiteral("HE-AAC");
    if (name == QLatin1String("he-aac-v2"))
        return QStringLiteral("HE-AAC v2");
    return name;
}

int convertAudio(const QStringList& args)
{
    const bench::Options options(args);
    if (options.positional().size() != 2)
        return bench::fail(QStringLiteral("expected IN and OUT"));
    const QString in = options.positional()[0];
    const QString out = options.positional()[1];

    const QString formatName = options.value(QStringLiteral("format"), QStringLiteral("wav"));
    const auto format = parse<AudioFormat>(QStringLiteral("format"),
        formatName == QLatin1String("caf") ? QStringLiteral("CAF") : formatName);
    const auto codec = parse<AudioCodec>(QStringLiteral("codec"),
        codecRawValue(options.value(QStringLiteral("codec"), QStringLiteral("pcm"))));
    const auto rate = parse<SampleRate>(QStringLiteral("rate"),
        options.value(QStringLiteral("rate"), QStringLiteral("48000")).toFloat());
    if (!format || !codec || !rate)
        return 1;
    AudioSettings settings { *codec, *rate, std::nullopt, std::nullopt, AudioLevelTarget::none() };
    if (auto depth = options.value(QStringLiteral("depth"))) {
        settings.bitDepth = parse<BitDepth>(QStringLiteral("depth"), depth->toInt());
        if (!settings.bitDepth)
            return 1;
    }
    if (auto bitrate = options.value(QStringLiteral("bitrate"))) {
        settings.bitrate = parse<AudioBitrate>(QStringLiteral("bitrate"), bitrate->toInt());
        if (!settings.bitrate)
            return 1;
    }
    if (auto lufs = options.value(QStringLiteral("lufs")))
        settings.levelProcessing = AudioLevelTarget::integratedLUFS(lufs->toFloat());
    else if (auto dbfs = options.value(QStringLiteral("dbfs")))
        settings.levelProcessing = AudioLevelTarget::dbFS(dbfs->toFloat());

    double duration = 0;
    try {
        duration = platform::media::Asset::open(in)->duration().seconds();
    } catch (const platform::media::MediaException& error) {
        return bench::fail(error.error().description);
    }

    AudioConverter converter;
    const bench::Stopwatch stopwatch;
    QFuture<void> future = converter.extractAudio(in, out, *format, settings);
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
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
