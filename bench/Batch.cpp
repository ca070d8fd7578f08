#include "BenchVerb.h"
#include "Interlacing.h"

#include "Quorvane/core/MediaConverter.h"
#include "platform/foundation/RecoveryJournal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <cstdio>
#include <map>
#include <optional>

// quorvane-bench batch DIR --format mp4|mov|aiff|wav|m4a|caf
//     mp4, mov (as convert-video): [--codec h264|h265|prores422|prores4444]
//         [--size 720p|1080p|4k] [--fps 23.976|...|60] [--crf N]
//         [--interlacing make-progressive|keep-original]
//         [--passthrough | --audio-codec aac|alac|pcm|he-aac|he-aac-v2 and the sound options below]
//     aiff, wav, m4a, caf (as convert-audio): [--codec aac|alac|pcm|he-aac|he-aac-v2]
//         [--rate 44100|48000|96000] [--depth 16|24] [--bitrate BPS] [--dbfs T | --lufs T]
//     [--out FOLDER] [--overwrite] [--repeat N] [--in-place] [--stall-probe]
//     [--journal FOLDER]
// Converts every file of DIR, in name order, through MediaConverter.convertFiles
// as the main window does, and prints the file count, the wall time and the
// peak resident memory; with --repeat, the batch runs N times and the
// resident memory and the allocator's free heap are printed before the first
// and two seconds after each batch (the idle program). Outputs go to a temporary folder unless
// --out names one. --in-place writes each output over its own input (give
// the input's format). --stall-probe ticks a 5 ms timer on the thread that
// runs the batch (the window's, in the program) and prints the longest gap
// between two ticks: how long that thread was kept from its events.
// --journal keeps the recovery journal in FOLDER, as the program does in its
// config folder.
namespace
{

using namespace Quorvane;

template <typename T> std::optional<T> lookup(const std::map<QString, T>& table, const QString& key)
{
    const auto found = table.find(key);
    return found == table.end() ? std::nullopt : std::optional<T>(found->second);
}

// The sound options: --<codecKey> (`fallbackCodec` when absent), --rate,
// --depth, --bitrate and --dbfs or --lufs.
std::optional<QString> readSound(const bench::Options& options, const QString& codecKey,
    const QString& fallbackCodec, ConversionSettings& settings, AudioLevelTarget& level)
{
    const std::map<QString, AudioCodec> audioCodecs { { QStringLiteral("aac"), AudioCodec::aac },
        { QStringLiteral("alac"), AudioCodec::alac }, { QStringLiteral("pcm"), AudioCodec::pcm },
        { QStringLiteral("he-aac"), AudioCodec::heAac },
        { QStringLiteral("he-aac-v2"), AudioCodec::heAacV2 } };
    const std::map<QString, SampleRate> rates { { QStringLiteral("44100"), SampleRate::rate44100 },
        { QStringLiteral("48000"), SampleRate::rate48000 },
        { QStringLiteral("96000"), SampleRate::rate96000 } };
    const std::map<QString, BitDepth> depths { { QStringLiteral("16"), BitDepth::depth16 },
        { QStringLiteral("24"), BitDepth::depth24 } };

    const auto codec = lookup(audioCodecs, options.value(codecKey, fallbackCodec));
    if (!codec)
        return QStringLiteral("unknown --") + codecKey;
    settings.audioSettings.codec = *codec;
    const auto rate = lookup(rates, options.value(QStringLiteral("rate"), QStringLiteral("48000")));
    if (!rate)
        return QStringLiteral("unknown --rate");
    settings.audioSettings.sampleRate = *rate;
    if (const auto depth = options.value(QStringLiteral("depth"))) {
        settings.audioSettings.bitDepth = lookup(depths, *depth);
        if (!settings.audioSettings.bitDepth)
            return QStringLiteral("unknown --depth ") + *depth;
    } else if (*codec == AudioCodec::pcm) {
        settings.audioSettings.bitDepth = BitDepth::depth16;
    }
    if (const auto bitsPerSecond = options.value(QStringLiteral("bitrate"))) {
        settings.audioSettings.bitrate = fromRawValue<AudioBitrate>(bitsPerSecond->toInt() / 1000);
        if (!settings.audioSettings.bitrate)
            return QStringLiteral("unknown --bitrate ") + *bitsPerSecond;
    } else if (*codec != AudioCodec::pcm && *codec != AudioCodec::alac) {
        settings.audioSettings.bitrate = AudioBitrate::kbps128;
    }
    if (const auto dbfs = options.value(QStringLiteral("dbfs")))
        level = AudioLevelTarget::dbFS(dbfs->toFloat());
    else if (const auto lufs = options.value(QStringLiteral("lufs")))
        level = AudioLevelTarget::integratedLUFS(lufs->toFloat());
    return std::nullopt;
}

// The settings the options ask for, or the reason they cannot be used.
std::optional<QString> readSettings(
    const bench::Options& options, ConversionSettings& settings, AudioLevelTarget& level)
{
    const std::map<QString, OutputFormat> formats {
        { QStringLiteral("mp4"), OutputFormat::video(VideoFormat::mp4) },
        { QStringLiteral("mov"), OutputFormat::video(VideoFormat::mov) },
        { QStringLiteral("aiff"), OutputFormat::audio(AudioFormat::aiff) },
        { QStringLiteral("wav"), OutputFormat::audio(AudioFormat::wav) },
        { QStringLiteral("m4a"), OutputFormat::audio(AudioFormat::m4a) },
        { QStringLiteral("caf"), OutputFormat::audio(AudioFormat::caf) },
    };
    const std::map<QString, VideoCodec> videoCodecs { { QStringLiteral("h264"), VideoCodec::h264 },
        { QStringLiteral("h265"), VideoCodec::h265 }, { QStringLiteral("hevc"), VideoCodec::h265 },
        { QStringLiteral("prores422"), VideoCodec::prores422 },
        { QStringLiteral("prores4444"), VideoCodec::prores4444 } };
    const std::map<QString, VideoResolution> sizes { { QStringLiteral("720p"),
                                                         VideoResolution::p720 },
        { QStringLiteral("1080p"), VideoResolution::p1080 },
        { QStringLiteral("4k"), VideoResolution::p2160 } };
    const auto format = lookup(formats, options.value(QStringLiteral("format"), QString()));
    if (!format)
        return QStringLiteral("--format must be mp4, mov, aiff, wav, m4a or caf");
    settings.outputFormat = *format;

    if (settings.outputFormat.isVideo()) {
        const auto codec
            = lookup(videoCodecs, options.value(QStringLiteral("codec"), QStringLiteral("h264")));
        if (!codec)
            return QStringLiteral("unknown --codec");
        settings.videoSettings.codec = *codec;
        if (const auto size = options.value(QStringLiteral("size"))) {
            settings.videoSettings.resolution = lookup(sizes, *size);
            if (!settings.videoSettings.resolution)
                return QStringLiteral("unknown --size ") + *size;
        }
        if (const auto fps = options.value(QStringLiteral("fps"))) {
            const auto rate = ConversionEngine::fromRawValue<VideoFrameRate>(*fps);
            if (!rate)
                return QStringLiteral("unknown --fps ") + *fps;
            settings.videoSettings.frameRate = *rate;
        }
        bool isNumber = false;
        const int crf = options.value(QStringLiteral("crf"), QStringLiteral("23")).toInt(&isNumber);
        if (!isNumber)
            return QStringLiteral("--crf needs a number");
        settings.videoSettings.quality = QualityMode::constant(crf);
        if (options.has(QStringLiteral("passthrough"))) {
            settings.audioHandling = AudioHandlingMode::passthrough;
            settings.audioSettings.codec = AudioCodec::aac; // names the output
            settings.audioSettings.bitrate = AudioBitrate::kbps128;
            return std::nullopt;
        }
        return readSound(
            options, QStringLiteral("audio-codec"), QStringLiteral("aac"), settings, level);
    }

    return readSound(options, QStringLiteral("codec"), QStringLiteral("pcm"), settings, level);
}

int batch(const QStringList& args)
{
    const bench::Options options(args);
    if (options.positional().size() != 1)
        return bench::fail(QStringLiteral("batch needs DIR"));

    ConversionSettings settings;
    AudioLevelTarget level = AudioLevelTarget::none();
    if (const auto problem = readSettings(options, settings, level))
        return bench::fail(*problem);

    const QDir folder(options.positional().at(0));
    QStringList files;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        files << folder.absoluteFilePath(name);
    if (files.isEmpty())
        return bench::fail(QStringLiteral("no files in ") + folder.path());

    const auto makeProgressive = bench::makeProgressiveOption(options);
    if (!makeProgressive)
        return bench::fail(QStringLiteral("unknown --interlacing"));
    settings.interlacingHandlingMode = *makeProgressive ? InterlacingHandlingMode::makeProgressive
                                                        : InterlacingHandlingMode::keepOriginal;
    // As the main window does: YADIF settings for each interlaced file.
    DeinterlacingMap deinterlacing;
    for (const QString& file : files)
        if (const auto found = bench::windowDeinterlacing(file))
            deinterlacing.insert(file, *found);

    QTemporaryDir temporaryOutput;
    // The converter takes only absolute folders, as the window hands it.
    const QString outputFolder
        = QDir(options.value(QStringLiteral("out"), temporaryOutput.path())).absolutePath();
    FileOptions fileOptions;
    fileOptions.overwriteExisting = options.has(QStringLiteral("overwrite"));
    const bool inPlace = options.has(QStringLiteral("in-place"));
    if (inPlace)
        fileOptions.overwriteExisting = true;

    // The longest time between two ticks of a timer on this thread.
    QTimer probe;
    QElapsedTimer sinceTick;
    QElapsedTimer sinceStart;
    qint64 longestStallMs = 0;
    qint64 longestStallEndMs = 0; // when it ended, from the start of the probe
    if (options.has(QStringLiteral("stall-probe"))) {
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 gap = sinceTick.restart();
            if (gap > longestStallMs) {
                longestStallMs = gap;
                longestStallEndMs = sinceStart.elapsed();
            }
        });
        sinceTick.start();
        sinceStart.start();
        probe.start(5);
    }

    if (const auto journal = options.value(QStringLiteral("journal")))
        platform::foundation::RecoveryJournal::shared().setFolder(QDir(*journal).absolutePath());

    MediaConverter converter;
    QString failure;
    const int repeat
        = std::max(1, options.value(QStringLiteral("repeat"), QStringLiteral("1")).toInt());
    if (repeat > 1)
        fileOptions.overwriteExisting = true;
    auto idle = [](int milliseconds) {
        QEventLoop wait;
        QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
        wait.exec();
    };
    if (repeat > 1)
        std::printf("start rss_mb=%.1f anon_mb=%.1f free_heap_mb=%.1f\n", bench::residentMb(),
            bench::anonymousResidentMb(), bench::freeHeapMb());
    double seconds = 0;
    for (int round = 0; round < repeat; ++round) {
        const bench::Stopwatch stopwatch;
        const QFuture<void> future
            = converter.convertFiles(files, settings, fileOptions, outputFolder, deinterlacing,
                level, inPlace, [&](const QString& message) { failure = message; });
        bench::runUntilFinished(future);
        seconds = stopwatch.seconds();
        if (!failure.isEmpty())
            return bench::fail(failure);
        if (repeat > 1) {
            idle(2000);
            std::printf("batch=%d seconds=%.3f rss_mb=%.1f anon_mb=%.1f free_heap_mb=%.1f\n",
                round + 1, seconds, bench::residentMb(), bench::anonymousResidentMb(),
                bench::freeHeapMb());
        }
    }
    std::printf("files=%lld seconds=%.3f peak_rss_mb=%.1f\n", static_cast<long long>(files.size()),
        seconds, bench::peakRssMb());
    if (probe.isActive())
        std::printf("longest_stall_ms=%lld ended_at_ms=%lld\n",
            static_cast<long long>(longestStallMs), static_cast<long long>(longestStallEndMs));
    return 0;
}

const bench::BenchVerb verb(QStringLiteral("batch"),
    QStringLiteral("DIR --format mp4|mov|aiff|wav|m4a|caf; video: [--codec "
                   "h264|h265|prores422|prores4444] [--size 720p|1080p|4k] [--fps 23.976|...|60] "
                   "[--crf N] [--interlacing make-progressive|keep-original] [--passthrough | "
                   "--audio-codec CODEC and the audio options]; audio: [--codec "
                   "aac|alac|pcm|he-aac|he-aac-v2] [--rate "
                   "44100|48000|96000] [--depth 16|24] [--bitrate BPS] [--dbfs T | --lufs T]; "
                   "[--out FOLDER] [--overwrite] [--repeat N] [--in-place] [--stall-probe] "
                   "[--journal FOLDER]"),
    batch);

} // namespace
