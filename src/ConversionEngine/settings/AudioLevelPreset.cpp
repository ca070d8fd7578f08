/*
 * Supplies the LUFS figure, label and hash of a loudness preset. Named kinds return fixed figures
 * and texts, while custom carries its own float. Only for custom does the hash mix in the float,
 * matching operator==, so equal presets hash alike.
 */
#include "ConversionEngine/settings/AudioLevelPreset.h"

#include "ConversionEngine/Hashing.h"

#include <cmath>
#include <cstdint>

namespace ConversionEngine
{

namespace
{
// The whole-number part of a custom figure. Values outside the range of a
// 64-bit integer (and NaN) fall back to the float's own text instead of
// overflowing the conversion.
QString truncatedText(float value)
{
    const double whole = std::trunc(static_cast<double>(value));
    // ±9.2e18 stays inside the int64_t range of about ±9.22e18, so the cast cannot overflow; for
    // example -23.7 truncates to -23 and prints as "-23".
    if (std::isfinite(whole) && whole >= -9.2e18 && whole <= 9.2e18)
        return QString::number(static_cast<int64_t>(whole));
    return QString::number(value);
}
} // namespace

float AudioLevelPreset::lufsValue() const
{
    switch (kind_) {
    case Kind::ebur128:
        return -23.0f;
    case Kind::atsc:
        return -24.0f;
    case Kind::talkoverBed:
        return -33.0f;
    case Kind::spotify:
        return -14.0f;
    case Kind::youtube:
        return -13.0f;
    case Kind::custom:
        return customValue_;
    }
    // Reached only for a value outside the enum.
    return customValue_;
}

QString AudioLevelPreset::displayName() const
{
    switch (kind_) {
    case Kind::ebur128:
        return QStringLiteral("EBU R128 (-23 LUFS)");
    case Kind::atsc:
        return QStringLiteral("ATSC A/85 (-24 LUFS)");
    case Kind::talkoverBed:
        return QStringLiteral("Talkover Bed (-33 LUFS)");
    case Kind::spotify:
        return QStringLiteral("Spotify (-14 LUFS)");
    case Kind::youtube:
        return QStringLiteral("YouTube (-13 LUFS)");
    case Kind::custom:
        return QStringLiteral("Custom (") + truncatedText(customValue_) + QStringLiteral(" LUFS)");
    }
    return {};
}

std::size_t AudioLevelPreset::hash() const
{
    const auto kindHash = static_cast<std::size_t>(kind_);
    // A named kind hashes as its enumerator number alone, while custom mixes kind and value, so
    // custom(-23) need not share ebur128's hash.
    return kind_ == Kind::custom ? detail::combineHash(kindHash, detail::hashFloat(customValue_))
                                 : kindHash;
}

} // namespace ConversionEngine
