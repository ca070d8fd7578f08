#pragma once

#include <QString>

namespace ConversionEngine
{

// The engine's version, the project version set in CMake.
struct Utilities {
    static QString version();
};

} // namespace ConversionEngine
