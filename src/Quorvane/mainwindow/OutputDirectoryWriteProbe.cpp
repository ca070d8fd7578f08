#include "Quorvane/mainwindow/OutputDirectoryWriteProbe.h"

#include "Quorvane/core/FileNames.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Quorvane
{

namespace
{

const OutputDirectoryWriteProbe* substitute = nullptr;

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

OutputDirectoryWriteProbe::~OutputDirectoryWriteProbe() = default;

bool OutputDirectoryWriteProbe::canWrite(const QString& folder) const
{
    const QString path
        = FileNames::join(folder, QStringLiteral(".qvn_write_test_") + FileNames::uuidPrefix());
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, "test", 4);
    const bool closed = ::close(fd) == 0;
    const bool removed = ::unlink(encoded.constData()) == 0;
    return written && closed && removed;
}

const OutputDirectoryWriteProbe& OutputDirectoryWriteProbe::current()
{
    static const OutputDirectoryWriteProbe standard;
    return substitute ? *substitute : standard;
}

void OutputDirectoryWriteProbe::setCurrentForTesting(const OutputDirectoryWriteProbe* probe)
{
    substitute = probe;
}

} // namespace Quorvane
