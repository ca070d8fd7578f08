#pragma once

#include <QLoggingCategory>

// "quorvane.Shell": the program's start, windows and files from outside.
// Info lines are off unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
