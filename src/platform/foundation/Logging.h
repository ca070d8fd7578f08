#pragma once

#include <QLoggingCategory>

// One log category per class that logs, under the "quorvane." prefix.
// Lifecycle lines are info, failures are critical.
Q_DECLARE_LOGGING_CATEGORY(lcMemoryManager)      // "quorvane.MemoryManager"
Q_DECLARE_LOGGING_CATEGORY(lcStreamingProcessor) // "quorvane.StreamingProcessor"
Q_DECLARE_LOGGING_CATEGORY(lcBatchProgress)      // "quorvane.BatchProgress"
Q_DECLARE_LOGGING_CATEGORY(lcAppMemoryManager)   // "quorvane.AppMemoryManager"
