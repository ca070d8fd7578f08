/*
 * Declares the two ways of treating interlaced input, each with a text raw value that serves as
 * its display name.
 */
#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// What to do with interlaced material.
enum class InterlacingHandlingMode { keepOriginal, makeProgressive };

// fromRawValue matches "Keep Original" and "Make Progressive" exactly, spaces and capitals
// included.
template <> struct RawValues<InterlacingHandlingMode> {
    static constexpr std::array table {
        RawEntry<InterlacingHandlingMode, std::string_view> {
            InterlacingHandlingMode::keepOriginal, "Keep Original" },
        RawEntry<InterlacingHandlingMode, std::string_view> {
            InterlacingHandlingMode::makeProgressive, "Make Progressive" },
    };
};

// The raw value itself.
QString displayName(InterlacingHandlingMode mode);
QString description(InterlacingHandlingMode mode);

} // namespace ConversionEngine
