/*
 * Derives the batch's completion percentage and compression ratio from its counts, guarding each
 * against a zero divisor.
 */
#include "Quorvane/core/BatchConversionStats.h"

namespace Quorvane
{

double BatchConversionStats::completionPercentage() const
{
    if (totalFiles < 1)
        return 0;
    // For example, 3 of 8 files gives 37.5.
    return static_cast<double>(completedFiles) / static_cast<double>(totalFiles) * 100.0;
}

double BatchConversionStats::compressionRatio() const
{
    if (totalInputSize < 1)
        return 0;
    return static_cast<double>(totalOutputSize) / static_cast<double>(totalInputSize);
}

} // namespace Quorvane
