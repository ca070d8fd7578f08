#pragma once

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/errors/FileSystemError.h"
#include "platform/foundation/DiskSpace.h"
#include "platform/media/MediaError.h"

#include <QString>

#include <cstdint>
#include <exception>

namespace ConversionEngine
{

// Checks run before a conversion starts, and the translation of media and
// file-system failures into ConversionError. Stateless; safe from any thread.
class ErrorHandler
{
public:
    ErrorHandler() = delete;

    // A media-layer error by its code; an error of any other domain becomes
    // conversionFailed with its description. Never fails.
    static ConversionError handleAVError(const platform::media::MediaError& error);
    // Any thrown error: a ConversionError passes through unchanged, a
    // MediaException maps like its MediaError, anything else becomes
    // conversionFailed with its text.
    static ConversionError handleAVError(const std::exception& error);
    static ConversionError handleAVError(const std::exception_ptr& error);

    // Translates a failed file-system call on `path`. Never fails.
    static ConversionError handleFileSystemError(const FileSystemError& error, const QString& path);
    // The same for a plain error carrying an errno or Foundation-style code;
    // only the code is examined, not the domain.
    static ConversionError handleFileSystemError(const platform::media::MediaError& error,
        const QString& path, FileOperation operation = FileOperation::read);

    // Throws insufficientDiskSpace when the volume holding `path` has less
    // than `requiredBytes` free. A failed query throws a MediaException in
    // kPosixErrorDomain; a volume that reports no figure passes.
    static void checkDiskSpace(const QString& path, int64_t requiredBytes);
    // The same decision over a reading already taken.
    static void checkDiskSpace(const platform::foundation::DiskSpaceReading& reading,
        const QString& path, int64_t requiredBytes);

    // Throws inputFileNotFound or permissionDenied("Cannot read input file").
    static void validateInputFile(const QString& path);

    // A source whose media could not be opened for `description`:
    // "Failed to validate file structure: " and the description. A pipe,
    // device or socket is refused unopened, so nothing about it is
    // corrupted: its advice is to convert a regular copy instead.
    static ConversionError sourceValidationFailed(const QString& path, const QString& description);
    // Throws outputLocationNotWritable with the output's folder unless that
    // folder exists and is writable.
    static void validateOutputLocation(const QString& path);
};

} // namespace ConversionEngine
