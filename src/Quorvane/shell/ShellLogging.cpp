/*
 * Defines the shell's logging category, with warnings and above printed by default.
 */
#include "Quorvane/shell/ShellLogging.h"

Q_LOGGING_CATEGORY(lcShell, "quorvane.Shell", QtWarningMsg)
