/*
 * Gives GoogleTest readable output for the conversion bookkeeping records it prints when an
 * assertion fails, via PrintTo overloads it finds by argument lookup in the Quorvane namespace.
 * The progress printer reuses the status printer for its nested status, and both record printers
 * show an empty remaining time as -1.
 */
#pragma once

#include "Quorvane/core/BatchConversionStats.h"
#include "Quorvane/core/FileConversionProgress.h"
#include "Quorvane/core/FileConversionStatus.h"

#include <ostream>

// Readable failure messages for the bookkeeping's records.
namespace Quorvane
{

inline void PrintTo(const FileConversionStatus& status, std::ostream* os)
{
    *os << status.displayName().toStdString();
    // Joins the three texts without separators, so empty ones add nothing; a status with only an
    // error "x" prints its display name followed by ("x").
    const QString payload = status.outputFile() + status.error() + status.reason();
    if (!payload.isEmpty())
        *os << "(\"" << payload.toStdString() << "\")";
}

inline void PrintTo(const FileConversionProgress& record, std::ostream* os)
{
    *os << "{" << record.fileName().toStdString() << ", ";
    // The nested status prints through the status overload, as in a direct status failure.
    PrintTo(record.status, os);
    *os << ", progress " << record.progress << ", speed " << record.processingSpeed
        << ", remaining " << record.timeRemaining.value_or(-1) << ", output " << record.outputSize
        << "}";
}

inline void PrintTo(const BatchConversionStats& stats, std::ostream* os)
{
    *os << "{files " << stats.totalFiles << ", completed " << stats.completedFiles << ", failed "
        << stats.failedFiles << ", progress " << stats.totalProgress << ", remaining "
        << stats.overallTimeRemaining.value_or(-1) << ", speed " << stats.averageProcessingSpeed
        << ", in " << stats.totalInputSize << ", out " << stats.totalOutputSize << "}";
}

} // namespace Quorvane
