/*
 * Hashes a level target from both its kind and its float figure.
 */
#include "ConversionEngine/settings/AudioLevelTarget.h"

#include "ConversionEngine/Hashing.h"

namespace ConversionEngine
{

std::size_t AudioLevelTarget::hash() const
{
    return detail::combineHash(static_cast<std::size_t>(kind_), detail::hashFloat(value_));
}

} // namespace ConversionEngine
