#pragma once

#include <QString>

namespace platform::foundation
{

// File-system checks made before touching a file. The default answers from
// stat() and access(); tests substitute their own probe because access()
// grants everything to root, which is who CI runs as.
class FileProbe
{
public:
    virtual ~FileProbe();

    virtual bool exists(const QString& path) const;
    virtual bool isDirectory(const QString& path) const;
    virtual bool isReadable(const QString& path) const;
    virtual bool isWritable(const QString& path) const;

    // The probe in use: the substitute while one is set, else the default.
    static const FileProbe& current();
    // `probe` must outlive its use; nullptr restores the default.
    static void setCurrentForTesting(const FileProbe* probe);
};

} // namespace platform::foundation
