/*
 * Translates the command-line sound options into the engine's AudioSettings. Lowercase codec names
 * are mapped to the engine's raw spellings, and each value goes through the engine's raw-value
 * conversion. The first value it rejects is returned as the reason.
 */
#include "SoundOptions.h"

namespace bench
{

using namespace ConversionEngine;

namespace
{

// The codec's raw value from its name on the command line: the HE-AAC ones
// ("HE-AAC", "HE-AAC v2") are spelled without capitals or blanks there.
QString codecRawValue(const QString& name)
{
    // Only these two names are rewritten; any other name, such as "aac", is passed on unchanged.
    if (name == QLatin1String("he-aac"))
        return QStringLiteral("HE-AAC");
    if (name == QLatin1String("he-aac-v2"))
        return QStringLiteral("HE-AAC v2");
    return name;
}

} // namespace

std::optional<QString> readEngineSound(const Options& options, const QString& codecKey,
    const QString& fallbackCodec, AudioSettings& settings)
{
    const auto codec
        = fromRawValue<AudioCodec>(codecRawValue(options.value(codecKey, fallbackCodec)));
    if (!codec)
        return QStringLiteral("unsupported --") + codecKey;
    const auto rate = fromRawValue<SampleRate>(
        options.value(QStringLiteral("rate"), QStringLiteral("48000")).toFloat());
    if (!rate)
        return QStringLiteral("unsupported --rate");
    // The whole of `settings` is replaced here, so nothing the caller put in it survives; depth
    // and bitrate start unset.
    settings
        = AudioSettings { *codec, *rate, std::nullopt, std::nullopt, AudioLevelTarget::none() };
    // A rejected depth or bitrate returns with `settings` already holding the codec and rate.
    if (const auto depth = options.value(QStringLiteral("depth"))) {
        settings.bitDepth = fromRawValue<BitDepth>(depth->toInt());
        if (!settings.bitDepth)
            return QStringLiteral("unsupported --depth");
    }
    if (const auto bitrate = options.value(QStringLiteral("bitrate"))) {
        settings.bitrate = fromRawValue<AudioBitrate>(bitrate->toInt());
        if (!settings.bitrate)
            return QStringLiteral("unsupported --bitrate");
    }
    // --lufs wins when both level options are given; with neither, the target stays
    // AudioLevelTarget::none().
    if (const auto lufs = options.value(QStringLiteral("lufs")))
        settings.levelProcessing = AudioLevelTarget::integratedLUFS(lufs->toFloat());
    else if (const auto dbfs = options.value(QStringLiteral("dbfs")))
        settings.levelProcessing = AudioLevelTarget::dbFS(dbfs->toFloat());
    return std::nullopt;
}

} // namespace bench
