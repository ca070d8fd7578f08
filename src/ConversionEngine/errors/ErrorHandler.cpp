/*
 * Translates media-layer and file-system failures into ConversionError, and runs the checks made
 * before a conversion starts. The handleAVError overloads funnel inward: an exception_ptr is
 * rethrown and caught as a std::exception, which either passes a ConversionError through or
 * unwraps a MediaException to its MediaError, and that error is then mapped by code.
 * handleFileSystemError maps errno or Foundation-style codes according to the kind of access that
 * failed. The check functions throw rather than return: ConversionError for a failed check,
 * MediaException for a failed disk query.
 */
#include "ConversionEngine/errors/ErrorHandler.h"

#include "ConversionEngine/PathText.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileProbe.h"
#include "platform/media/MediaInput.h"

#include <QDir>

#include <cerrno>

namespace ConversionEngine
{

using platform::foundation::Console;
namespace FileProbe = platform::foundation::FileProbe;
using platform::media::MediaError;
using platform::media::MediaException;
namespace MediaErrorCode = platform::media::MediaErrorCode;

ConversionError ErrorHandler::handleAVError(const MediaError& error)
{
    // The codes below are only meaningful within the media framework's domain. A code with the
    // same number from another domain must not be read as one of these cases.
    if (!error.isMediaFramework())
        return ConversionError::conversionFailed(error.description);

    switch (error.code) {
    case MediaErrorCode::encoderNotFound:
        return ConversionError::codecNotSupported(QStringLiteral("Encoder not found"));
    case MediaErrorCode::decoderNotFound:
        return ConversionError::codecNotSupported(QStringLiteral("Decoder not found"));
    case MediaErrorCode::fileFormatNotRecognized:
        return ConversionError::unsupportedInputFormat(
            QStringLiteral("File format not recognized"));
    case MediaErrorCode::fileAlreadyExists:
        // Name the file that is in the way; a placeholder only when the
        // error does not say which file it was.
        return ConversionError::outputLocationNotWritable(error.path
                ? *error.path
                : QDir::current().absoluteFilePath(QStringLiteral("output file")));
    case MediaErrorCode::invalidSourceMedia:
        // The alert's text is the general one; the console keeps the reader's
        // own account of what is wrong with the file (which file, where it ends).
        Console::line(QStringLiteral("❌ Invalid source media: ") + error.description);
        return ConversionError::invalidFileStructure(QStringLiteral("Invalid source media"));
    case MediaErrorCode::diskFull:
        // The output needed more than it held when the drive ran out; the
        // drive has what is left once that unfinished output is gone.
        if (error.diskSpace) {
            constexpr int64_t bytesPerMB = 1'048'576;
            // Uses binary megabytes, and the +1 rounds the required figure up. For example,
            // 5,000,000 output bytes give 4 + 1 = 5 MB required, while 2,000,000 available bytes
            // truncate to 1 MB.
            return ConversionError::insufficientDiskSpace(
                error.diskSpace->outputBytes / bytesPerMB + 1,
                error.diskSpace->availableBytes / bytesPerMB);
        }
        return ConversionError::insufficientDiskSpace();
    case MediaErrorCode::fileTooLarge:
        if (error.path) {
            // FAT32's 4 GB, unless the drive says it stops sooner (FAT
            // through FUSE, at 2 GB).
            const int64_t largest = FileProbe::largestFile(FileProbe::driveKind(*error.path));
            // When largestFile answers a size one byte short of a whole number of GiB, adding one
            // and shifting right by 30 gives that number: 4,294,967,295 becomes 4 and
            // 2,147,483,647 becomes 2. A non-positive answer falls back to 4.
            return ConversionError::fileTooLargeForDrive(
                *error.path, largest > 0 ? static_cast<int>((largest + 1) >> 30) : 4);
        }
        // Without a path, neither drive-limit case can name its file, so both fall through to the
        // generic conversionFailed at the end.
        break;
    case MediaErrorCode::fileNameNotStorable:
        if (error.path)
            return ConversionError::fileNameNotStorable(*error.path);
        break;
    default:
        break;
    }
    return ConversionError::conversionFailed(
        QStringLiteral("Media framework error: ") + error.description);
}

ConversionError ErrorHandler::handleAVError(const std::exception& error)
{
    // Tested before MediaException, so an error that has already been translated keeps its case
    // and any attached suggestion.
    if (const auto* conversionError = dynamic_cast<const ConversionError*>(&error))
        return *conversionError;
    if (const auto* mediaException = dynamic_cast<const MediaException*>(&error))
        return handleAVError(mediaException->error());
    return ConversionError::conversionFailed(QString::fromUtf8(error.what()));
}

ConversionError ErrorHandler::handleAVError(const std::exception_ptr& error)
{
    // A null pointer holds no exception to rethrow.
    if (!error)
        return ConversionError::conversionFailed(QStringLiteral("Unknown error"));
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return handleAVError(thrown);
    } catch (...) {
        // Anything thrown that is not a std::exception carries no text to report.
        return ConversionError::conversionFailed(QStringLiteral("Unknown error"));
    }
}

ConversionError ErrorHandler::handleFileSystemError(
    const FileSystemError& error, const QString& path)
{
    // Only the errno codes depend on the operation; the Foundation-style codes name their kind of
    // access themselves.
    const bool reading = error.operation == FileOperation::read;
    const bool denied = error.code == EACCES || error.code == EPERM;

    // The read checks come first, so a read failure is never reported as an unwritable output. A
    // denied read is reported before a missing file.
    if (error.code == FileSystemError::kReadNoPermission || (reading && denied))
        return ConversionError::permissionDenied(
            QStringLiteral("Cannot read file: ") + lastPathComponent(path));
    if (error.code == FileSystemError::kReadNoSuchFile || (reading && error.code == ENOENT))
        return ConversionError::inputFileNotFound(path);
    // A missing folder on the way to an output is an unwritable output
    // location, not a missing input.
    if (error.code == FileSystemError::kWriteNoPermission
        || (!reading && (denied || error.code == EROFS || error.code == ENOENT)))
        return ConversionError::outputLocationNotWritable(path);
    // EEXIST counts as an unwritable output whichever operation failed.
    if (error.code == FileSystemError::kWriteFileExists || error.code == EEXIST)
        return ConversionError::outputLocationNotWritable(path);
    return ConversionError::unknownError(QStringLiteral("File system error: ") + error.description);
}

ConversionError ErrorHandler::handleFileSystemError(
    const MediaError& error, const QString& path, FileOperation operation)
{
    // The error's domain is dropped here. Only the code and description are passed on, together
    // with the caller's operation, which defaults to read.
    return handleFileSystemError(
        FileSystemError { error.code, operation, error.description }, path);
}

void ErrorHandler::checkDiskSpace(const QString& path, int64_t requiredBytes)
{
    checkDiskSpace(platform::foundation::availableDiskSpace(path), path, requiredBytes);
}

void ErrorHandler::checkDiskSpace(const platform::foundation::DiskSpaceReading& reading,
    const QString& path, int64_t requiredBytes)
{
    // A failed query is reported as the POSIX error it was, along with the path, rather than as a
    // shortage of space.
    if (reading.errorCode != 0)
        throw MediaException(
            MediaError { kPosixErrorDomain, reading.errorCode, reading.errorDescription, path });
    // A reading with no figure cannot show a shortage, so the check passes.
    if (!reading.availableBytes)
        return;
    constexpr int64_t bytesPerMB = 1'048'576;
    const int64_t available = *reading.availableBytes;
    // Exactly enough space passes. Both figures truncate to whole binary MB: 3,000,000 bytes
    // required and 1,000,000 available are reported as 2 MB and 0 MB.
    if (available < requiredBytes)
        throw ConversionError::insufficientDiskSpace(
            requiredBytes / bytesPerMB, available / bytesPerMB);
}

void ErrorHandler::validateInputFile(const QString& path)
{
    // Existence is tested first, so a missing file is never reported as unreadable.
    if (!FileProbe::exists(path))
        throw ConversionError::inputFileNotFound(path);
    if (!FileProbe::isReadable(path))
        throw ConversionError::permissionDenied(QStringLiteral("Cannot read input file"));
}

ConversionError ErrorHandler::sourceValidationFailed(
    const QString& path, const QString& description)
{
    const ConversionError error = ConversionError::invalidFileStructure(
        QStringLiteral("Failed to validate file structure: ") + description);
    // A regular file keeps the invalidFileStructure case's own advice; only a pipe, device or
    // socket gets the copy-first suggestion.
    if (!platform::media::isSpecialFile(path))
        return error;
    return error.withSuggestion(
        QStringLiteral("Save what it delivers to a regular file, then convert that file."));
}

void ErrorHandler::validateOutputLocation(const QString& path)
{
    // The output file need not exist yet. Its folder is what must accept the file, and the folder
    // is what the error names.
    const QString directory = parentDirectory(path);
    // A regular file in the folder's place cannot take the output either.
    if (FileProbe::isDirectory(directory) && FileProbe::isWritable(directory))
        return;
    throw ConversionError::outputLocationNotWritable(directory);
}

} // namespace ConversionEngine
