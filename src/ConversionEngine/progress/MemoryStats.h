#pragma once

#include <QMetaType>

#include <cstdint>

namespace ConversionEngine
{

// A snapshot of a MemoryManager's figures. The all-zero value stands for
// "no snapshot yet".
struct MemoryStats {
    int64_t currentUsage = 0; // bytes: pooled plus active buffers, 4096 each
    int64_t peakUsage = 0; // bytes: highest currentUsage so far
    int bufferPoolSize = 0; // buffers in the pool
    int activeBuffers = 0; // buffers in use
    bool isUnderPressure = false;

    double currentUsageMB() const { return static_cast<double>(currentUsage) / 1048576.0; }
    double peakUsageMB() const { return static_cast<double>(peakUsage) / 1048576.0; }

    bool operator==(const MemoryStats&) const = default;
};

} // namespace ConversionEngine

Q_DECLARE_METATYPE(ConversionEngine::MemoryStats)
