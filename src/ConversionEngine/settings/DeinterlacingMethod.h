#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// A deinterlacing filter; the raw value is its full name.
enum class DeinterlacingMethod { yadif, bwdif, w3fdif, linearBlend, bob };

template <> struct RawValues<DeinterlacingMethod> {
    static constexpr std::array table {
        RawEntry<DeinterlacingMethod, std::string_view> {
            DeinterlacingMethod::yadif, "YADIF (Yet Another Deinterlacing Filter)" },
        RawEntry<DeinterlacingMethod, std::string_view> {
            DeinterlacingMethod::bwdif, "BWDIF (Bob Weaver Deinterlacing Filter)" },
        RawEntry<DeinterlacingMethod, std::string_view> {
            DeinterlacingMethod::w3fdif, "W3FDIF (Weighted 3-Field Deinterlacing)" },
        RawEntry<DeinterlacingMethod, std::string_view> {
            DeinterlacingMethod::linearBlend, "Linear Blend" },
        RawEntry<DeinterlacingMethod, std::string_view> {
            DeinterlacingMethod::bob, "Bob (Simple Field Doubling)" },
    };
};

// The raw value.
QString fullName(DeinterlacingMethod method);
// "YADIF - Speed: 2/5 - Quality: 4/5" and so on.
QString displayName(DeinterlacingMethod method);
QString description(DeinterlacingMethod method);
QString recommendedFor(DeinterlacingMethod method);
// 1 (slowest / worst) to 5 (fastest / best).
int speedRating(DeinterlacingMethod method);
int qualityRating(DeinterlacingMethod method);

} // namespace ConversionEngine
