#pragma once

// TEMPORARY: stands in for ConversionError::conversionFailed until the
// engine's error type is merged into this branch; then every throw of it is
// replaced and this file removed.

#include <QString>

namespace ConversionEngine
{

struct PendingConversionFailure {
    QString reason;
};

} // namespace ConversionEngine
