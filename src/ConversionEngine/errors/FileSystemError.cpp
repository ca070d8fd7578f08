/*
 * Builds a FileSystemError from an errno code, taking its text from strerror decoded in the local
 * 8-bit encoding.
 */
#include "ConversionEngine/errors/FileSystemError.h"

#include <cstring>

namespace ConversionEngine
{

FileSystemError FileSystemError::fromErrno(int errnoCode, FileOperation operation)
{
    return { errnoCode, operation, QString::fromLocal8Bit(std::strerror(errnoCode)) };
}

} // namespace ConversionEngine
