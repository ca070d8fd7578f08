#pragma once

#include <QDateTime>
#include <QMetaType>

#include <cstdint>
#include <optional>

namespace Quorvane
{

// The figures of a whole batch. The default value (all zero, nothing set) is
// what the bookkeeping shows before its first batch.
struct BatchConversionStats {
    int totalFiles = 0;
    int completedFiles = 0;
    int failedFiles = 0;
    int skippedFiles = 0; // no part of the batch skips a file: stays 0
    double totalProgress = 0; // mean of the files' progress, 0...1
    std::optional<double> overallTimeRemaining; // seconds
    double averageProcessingSpeed = 0; // MB/s, mean over the files being processed
    int64_t totalInputSize = 0; // bytes, summed when the batch starts
    int64_t totalOutputSize = 0; // bytes of the outputs so far
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> estimatedEndTime; // the real end once the batch completed

    // completedFiles / totalFiles × 100; 0 without files.
    double completionPercentage() const;
    // totalOutputSize / totalInputSize; 0 without input bytes.
    double compressionRatio() const;

    bool operator==(const BatchConversionStats&) const = default;
};

} // namespace Quorvane

Q_DECLARE_METATYPE(Quorvane::BatchConversionStats)
