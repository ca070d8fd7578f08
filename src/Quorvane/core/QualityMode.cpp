/*
 * Supplies one sample value per rate-control case and hashes a QualityMode consistently with its
 * defaulted equality.
 */
#include "Quorvane/core/QualityMode.h"

namespace Quorvane
{

std::array<QualityMode, 4> QualityMode::allCases()
{
    return { constant(23), averageBitrate(5000000), variableBitrate(1000000, 10000000),
        twoPassVBR(5000000, 1000000, 10000000) };
}

size_t qHash(const QualityMode& mode, size_t seed) noexcept
{
    return std::visit(
        [seed](const auto& v) -> size_t {
            using T = std::decay_t<decltype(v)>;
            // Each case is tagged 0 to 3 in declaration order before its numbers, so constant(5)
            // and averageBitrate(5) hash differently.
            if constexpr (std::is_same_v<T, QualityMode::Constant>)
                return qHashMulti(seed, 0, v.crf);
            else if constexpr (std::is_same_v<T, QualityMode::AverageBitrate>)
                return qHashMulti(seed, 1, v.bitrate);
            else if constexpr (std::is_same_v<T, QualityMode::VariableBitrate>)
                return qHashMulti(seed, 2, v.min, v.max);
            else
                return qHashMulti(seed, 3, v.target, v.min, v.max);
        },
        mode.value());
}

} // namespace Quorvane
