#pragma once

#include "Quorvane/core/FileOperations.h"

namespace testsupport
{

// The real file system, call for call: a test's file operations derive from
// it and override only the steps they make fail, or stop the process at.
class RealFileOperations : public Quorvane::FileOperations
{
public:
    bool exists(const QString& path) override { return real_.exists(path); }
    std::optional<mode_t> permissions(const QString& path) override
    {
        return real_.permissions(path);
    }
    Quorvane::FileResult setPermissions(const QString& path, mode_t mode) override
    {
        return real_.setPermissions(path, mode);
    }
    Quorvane::FileResult moveNoReplace(const QString& from, const QString& to) override
    {
        return real_.moveNoReplace(from, to);
    }
    Quorvane::FileResult exchange(const QString& a, const QString& b) override
    {
        return real_.exchange(a, b);
    }
    Quorvane::FileResult remove(const QString& path) override { return real_.remove(path); }
    Quorvane::FileResult flushToDisk(const QString& path) override
    {
        return real_.flushToDisk(path);
    }
    Quorvane::FileResult flushFolderOf(const QString& path) override
    {
        return real_.flushFolderOf(path);
    }

protected:
    Quorvane::SystemFileOperations real_;
};

} // namespace testsupport
