#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace platform::foundation {

// Free space on the volume holding `path`, as an unprivileged process may use
// it (statvfs f_bavail × f_frsize).
struct DiskSpaceReading {
    std::optional<int64_t> availableBytes; // absent when the volume reports none
    int errorCode = 0;                     // errno when the query failed, else 0
    QString errorDescription;
};

DiskSpaceReading availableDiskSpace(const QString& path);

} // namespace platform::foundation
