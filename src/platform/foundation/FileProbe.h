#pragma once

#include <QString>

namespace platform::foundation
{

// Existence and permission tests on a path. The engine asks the current probe
// so that tests can replace it: a root process passes every access() test,
// so unreadable and read-only cases cannot be staged on disk there.
class FileProbe
{
public:
    virtual ~FileProbe();

    virtual bool exists(const QString& path) const;
    virtual bool isDirectory(const QString& path) const;
    virtual bool isReadable(const QString& path) const;
    virtual bool isWritable(const QString& path) const;

    // The probe in use: the test probe when one is set, else the file system.
    static const FileProbe& current();
    // Installs `probe` (not owned) for every thread; nullptr restores the file system.
    static void setCurrentForTesting(const FileProbe* probe);
};

} // namespace platform::foundation
