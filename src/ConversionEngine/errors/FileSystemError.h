#pragma once

#include "platform/media/MediaError.h"

#include <QString>

namespace ConversionEngine
{

// The domain of errors that carry an errno code.
using platform::media::kPosixErrorDomain;

enum class FileOperation { read, write };

// A failed file-system call as ErrorHandler::handleFileSystemError takes it:
// an errno code with the kind of access that failed, or one of the
// Foundation-style codes kReadNoPermission, kReadNoSuchFile,
// kWriteNoPermission, kWriteFileExists (which carry the kind of access themselves).
struct FileSystemError {
    static constexpr int kReadNoPermission = 257;
    static constexpr int kReadNoSuchFile = 260;
    static constexpr int kWriteNoPermission = 513;
    static constexpr int kWriteFileExists = 516;

    int code = 0;
    FileOperation operation = FileOperation::read;
    QString description;

    // The errno code with its strerror text.
    static FileSystemError fromErrno(int errnoCode, FileOperation operation);
};

} // namespace ConversionEngine
