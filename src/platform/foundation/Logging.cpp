/*
 * Defines the logging categories the header declares; each drops debug messages by default and
 * passes info and above.
 */
#include "platform/foundation/Logging.h"

Q_LOGGING_CATEGORY(lcMemoryManager, "quorvane.MemoryManager", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStreamingProcessor, "quorvane.StreamingProcessor", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBatchProgress, "quorvane.BatchProgress", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAppMemoryManager, "quorvane.AppMemoryManager", QtInfoMsg)
