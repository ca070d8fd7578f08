/*
 * Hashes deinterlacing settings by chaining all four fields.
 */
#include "ConversionEngine/settings/DeinterlacingSettings.h"

#include "ConversionEngine/Hashing.h"

namespace ConversionEngine
{

std::size_t DeinterlacingSettings::hash() const
{
    // The bool seeds the chain; each combineHash then folds in one more field, in declaration
    // order.
    std::size_t h = std::hash<bool> {}(shouldDeinterlace);
    h = detail::combineHash(h, static_cast<std::size_t>(method));
    // Absent hashes apart from each present field order (0, 1, 2).
    h = detail::combineHash(h, fieldDominance ? static_cast<std::size_t>(*fieldDominance) : 99);
    return detail::combineHash(h, std::hash<bool> {}(adaptiveMode));
}

} // namespace ConversionEngine
