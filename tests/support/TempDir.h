#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary folder removed with everything in it when the test ends.
class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/quorvane-test-XXXXXX")) {}
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
