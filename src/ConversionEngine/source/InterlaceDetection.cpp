/*
 * Decides whether a video track is interlaced and which field comes first, trusting the format
 * description's extension keys over guesses. Keys are read through typed lookups that treat a
 * value of the wrong type as absent; only when no key decides does a heuristic look at the file
 * name, then at picture height and rate. Each decision is logged, and detectFieldDominance may
 * fall back on detectInterlacing, which logs again.
 */
#include "ConversionEngine/source/InterlaceDetection.h"

#include "platform/foundation/Console.h"

#include <cmath>

using platform::foundation::Console;
using platform::media::AssetTrack;
using platform::media::FormatDescription;

namespace ConversionEngine
{

namespace
{

// Keys looked up in FormatDescription::extensions.
const QString kIsInterlaced = QStringLiteral("IsInterlaced");
const QString kCVFieldCount = QStringLiteral("CVFieldCount");
const QString kFieldCount = QStringLiteral("FieldCount");
const QString kFieldDetail = QStringLiteral("FieldDetail");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A key holding a value of another type counts as absent.
std::optional<bool> boolExtension(const QVariantMap& extensions, const QString& key)
{
    const auto found = extensions.constFind(key);
    // An Int 1 under IsInterlaced is not taken as true; the caller falls through to the field
    // counts.
    if (found == extensions.constEnd() || found->typeId() != QMetaType::Bool)
        return std::nullopt;
    return found->toBool();
}

std::optional<qint64> integerExtension(const QVariantMap& extensions, const QString& key)
{
    const auto found = extensions.constFind(key);
    if (found == extensions.constEnd())
        return std::nullopt;
    // Any integer type counts; a floating 2.0 or a string "2" counts as absent.
    switch (found->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return found->toLongLong();
    default:
        return std::nullopt;
    }
}

bool heuristicInterlacing(const AssetTrack& track, const QString& fileName)
{
    const float frameRate = track.nominalFrameRate;
    const double height = track.height;
    if (!fileName.isEmpty()) {
        const QString name = fileName.toLower();
        // Matched as substrings of the lower-cased name, so "Clip_1080I.MOV" hits "1080i" and
        // returns before the size rule is tried.
        for (const char* marker : { "1080i", "720i", "50i", "60i", "_interlaced" }) {
            if (name.contains(QLatin1String(marker))) {
                Console::line(
                    QStringLiteral("🎯 Filename explicitly indicates interlaced: ") + name);
                return true;
            }
        }
    }
    // The tolerance is ±0.1 fps, so 30 fps passes as 29.97 (off by 0.03): a 720 × 576 or 640 × 480
    // track at 25 or 30 fps is called interlaced, a 1080-line track never by this rule.
    if (height <= 576
        && (std::fabs(frameRate - 25.0f) < 0.1f || std::fabs(frameRate - 29.97f) < 0.1f)) {
        Console::line(QStringLiteral("🎯 Detected SD interlaced content (legacy heuristic)"));
        return true;
    }
    return false;
}

} // namespace

bool detectInterlacing(
    const AssetTrack& track, const FormatDescription& description, const QString& fileName)
{
    const QVariantMap& extensions = description.extensions;
    // An explicit Bool flag wins outright, even when field counts disagree.
    if (const std::optional<bool> flag = boolExtension(extensions, kIsInterlaced)) {
        Console::line(QStringLiteral("✅ Found explicit interlaced flag: ") + boolText(*flag));
        return *flag;
    }
    // CVFieldCount is tried before FieldCount and the first integer found decides: 2 means
    // interlaced, any other count (1, 0, 3) progressive.
    for (const QString& key : { kCVFieldCount, kFieldCount }) {
        if (const std::optional<qint64> count = integerExtension(extensions, key)) {
            const bool interlaced = *count == 2;
            Console::line(QStringLiteral("✅ %1: %2 → %3")
                              .arg(key)
                              .arg(*count)
                              .arg(interlaced ? QStringLiteral("interlaced")
                                              : QStringLiteral("progressive")));
            return interlaced;
        }
    }
    const bool interlaced = heuristicInterlacing(track, fileName);
    Console::line(
        QStringLiteral("🎯 Heuristic interlacing detection result: ") + boolText(interlaced));
    return interlaced;
}

std::optional<FieldDominance> detectFieldDominance(
    const AssetTrack& track, const FormatDescription& description, const QString& fileName)
{
    const QVariantMap& extensions = description.extensions;
    // FieldDetail 1 is top first, 2 bottom first, and every other value is read as progressive.
    if (const std::optional<qint64> detail = integerExtension(extensions, kFieldDetail)) {
        if (*detail == 1)
            return FieldDominance::topFieldFirst;
        if (*detail == 2)
            return FieldDominance::bottomFieldFirst;
        return FieldDominance::progressive;
    }
    // Only FieldCount is read here, and an unexpected count gives no answer rather than a guess; a
    // CVFieldCount alone reaches detectInterlacing below, where 2 gives top field first.
    if (const std::optional<qint64> count = integerExtension(extensions, kFieldCount)) {
        if (*count == 1)
            return FieldDominance::progressive;
        if (*count == 2)
            return FieldDominance::topFieldFirst;
        return std::nullopt;
    }
    // Bottom field first is never inferred this way.
    return detectInterlacing(track, description, fileName) ? FieldDominance::topFieldFirst
                                                           : FieldDominance::progressive;
}

} // namespace ConversionEngine
