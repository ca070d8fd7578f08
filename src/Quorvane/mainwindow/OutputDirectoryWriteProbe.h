#pragma once

#include <QString>

namespace Quorvane
{

// Tries whether files can be made in a folder by making one: a hidden file
// ".qvn_write_test" + a random suffix, created exclusively (so no user's file
// is ever opened), written and removed. Tests substitute their own probe,
// since CI runs as root, for whom a read-only folder is writable.
class OutputDirectoryWriteProbe
{
public:
    virtual ~OutputDirectoryWriteProbe();

    // True when the test file could be created, written and removed.
    virtual bool canWrite(const QString& folder) const;

    // The probe in use: the substitute while one is set, else the default.
    static const OutputDirectoryWriteProbe& current();
    // `probe` must outlive its use; nullptr restores the default.
    static void setCurrentForTesting(const OutputDirectoryWriteProbe* probe);
};

} // namespace Quorvane
