/*
 * Returns the version string the build defines as QUORVANE_ENGINE_VERSION; building fails without
 * that definition.
 */
#include "ConversionEngine/EngineVersion.h"

#ifndef QUORVANE_ENGINE_VERSION
#error "QUORVANE_ENGINE_VERSION is set by the build"
#endif

namespace ConversionEngine
{

QString Utilities::version()
{
    return QStringLiteral(QUORVANE_ENGINE_VERSION);
}

} // namespace ConversionEngine
