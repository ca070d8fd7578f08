/*
 * Tests ErrorHandler, which turns media-framework errors, thrown exceptions and file-system
 * failures into ConversionError cases with user-facing descriptions and suggestions, and which
 * checks disk space and the input and output paths before a conversion. Most tests are tables of
 * inputs paired with the exact ConversionError expected. Each table runs in a loop under
 * SCOPED_TRACE, so a failing row names itself. Tests that need refusals root would not get, or a
 * particular drive type, create a RecordingFileSystemCalls double for their scope. While it lives,
 * FileProbe and the handler read its played answers. Once it is destroyed, the real file system
 * answers again, which the FileProbe tests check directly.
 */
#include "ConversionEngine/errors/ErrorHandler.h"
#include "EngineTestSupport.h"
#include "platform/foundation/FileProbe.h"
#include "platform/media/WriterErrors.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSet>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <limits>
#include <stdexcept>

using namespace ConversionEngine;
using platform::foundation::DiskSpaceReading;
namespace FileProbe = platform::foundation::FileProbe;
using platform::media::kMediaErrorDomain;
using platform::media::MediaError;
using platform::media::MediaException;
namespace MediaErrorCode = platform::media::MediaErrorCode;

namespace
{

// Builds a media-domain error with the given code and a fixed default description, which the
// unknown-code rows below expect to find after the "Media framework error: " prefix.
MediaError mediaError(int code, const QString& description = QStringLiteral("The operation failed"))
{
    return MediaError { kMediaErrorDomain, code, description, std::nullopt };
}

// Runs the action and returns the ConversionError it throws, or nullopt if it returns normally.
// Any other exception escapes and fails the test, so a row expecting nullopt cannot pass by
// throwing something unexpected.
template <typename Action> std::optional<ConversionError> conversionErrorFrom(Action action)
{
    try {
        action();
    } catch (const ConversionError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(HandleAVError, MediaErrorCodesMapToTheirCases)
{
    // Each row pairs a media code with the ConversionError it must map to. The last three rows,
    // the unknown code, an unlisted code and zero, all fall to conversionFailed, built from "Media
    // framework error: " followed by the error's description.
    const std::pair<int, ConversionError> rows[] = {
        { MediaErrorCode::encoderNotFound,
            ConversionError::codecNotSupported("Encoder not found") },
        { MediaErrorCode::decoderNotFound,
            ConversionError::codecNotSupported("Decoder not found") },
        { MediaErrorCode::fileFormatNotRecognized,
            ConversionError::unsupportedInputFormat("File format not recognized") },
        { MediaErrorCode::invalidSourceMedia,
            ConversionError::invalidFileStructure("Invalid source media") },
        // A full drive that could not be measured gives no figures.
        { MediaErrorCode::diskFull, ConversionError::insufficientDiskSpace() },
        { MediaErrorCode::unknown,
            ConversionError::conversionFailed("Media framework error: The operation failed") },
        { -11999,
            ConversionError::conversionFailed("Media framework error: The operation failed") },
        { 0, ConversionError::conversionFailed("Media framework error: The operation failed") },
    };
    for (const auto& [code, expected] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ErrorHandler::handleAVError(mediaError(code)), expected);
    }
    // Without disk figures, the description stops after its first sentence and has no Required or
    // Available part.
    EXPECT_EQ(ErrorHandler::handleAVError(mediaError(MediaErrorCode::diskFull)).errorDescription(),
        QStringLiteral("Insufficient disk space."));
    // An unlisted code gets a chain of prefixes: "Conversion failed: " from the case, then "Media
    // framework error: ", then the error's own text, here "x".
    EXPECT_TRUE(ErrorHandler::handleAVError(mediaError(-12345, "x"))
                    .errorDescription()
                    .startsWith(QStringLiteral("Conversion failed: Media framework error: ")));
}

// A drive that filled up while the output was written: the output needed
// more than it held then, and the drive has what is left once that
// unfinished output is removed.
TEST(HandleAVError, FullDriveGivesTheMeasuredFigures)
{
    // A mebibyte, 2^20 bytes; the expected figures are counted in whole units of this size.
    constexpr int64_t MB = 1'048'576;
    struct Case {
        int64_t outputBytes;
        int64_t availableBytes;
        int64_t requiredMB;
        int64_t availableMB;
    };
    // In every row, the available figure is the available byte count truncated to whole mebibytes,
    // and the required figure is one more. For example, 3200 MB plus 400,000 bytes gives 3200
    // available and 3201 required. The second row shows that an exact 3200 MB output still yields
    // 3201 required, and 90,000 bytes truncates to 0 available.
    const Case cases[] = {
        { 3200 * MB + 300'000, 3200 * MB + 400'000, 3201, 3200 },
        { 3200 * MB, 3200 * MB, 3201, 3200 },
        { 40'000, 90'000, 1, 0 },
    };
    for (const Case& c : cases) {
        MediaError error = mediaError(MediaErrorCode::diskFull);
        // Attaching the measurement is what turns the bare insufficientDiskSpace() of the first
        // test into one with figures.
        error.diskSpace = platform::media::DiskSpaceAtFailure { c.outputBytes, c.availableBytes };
        const ConversionError mapped = ErrorHandler::handleAVError(error);
        EXPECT_EQ(mapped, ConversionError::insufficientDiskSpace(c.requiredMB, c.availableMB))
            << c.outputBytes;
        EXPECT_EQ(mapped.errorDescription(),
            QStringLiteral("Insufficient disk space. Required: %1MB, Available: %2MB")
                .arg(c.requiredMB)
                .arg(c.availableMB));
    }
}

TEST(HandleAVError, OtherDomainsKeepTheirDescriptionWithoutPrefix)
{
    // The media codes mean nothing outside the media domain.
    for (const QString& domain :
        { QStringLiteral("POSIX"), QStringLiteral("FileExists"), QString() }) {
        SCOPED_TRACE(domain.toStdString());
        // diskFull is the code chosen on purpose here. Under these domains it must not become
        // insufficientDiskSpace. The result is conversionFailed with the bare description, without
        // the "Media framework error: " prefix that media-domain codes get.
        const MediaError error { domain, MediaErrorCode::diskFull, QStringLiteral("x"),
            std::nullopt };
        const ConversionError mapped = ErrorHandler::handleAVError(error);
        EXPECT_EQ(mapped, ConversionError::conversionFailed("x"));
        EXPECT_EQ(mapped.errorDescription(), QStringLiteral("Conversion failed: x"));
    }
}

TEST(HandleAVError, FileAlreadyExistsNamesTheFileInTheWay)
{
    MediaError withPath = mediaError(MediaErrorCode::fileAlreadyExists);
    withPath.path = QStringLiteral("/home/u/out/clip.mp4");
    // The path carried by the error is passed through unchanged as the location that cannot be
    // written.
    EXPECT_EQ(ErrorHandler::handleAVError(withPath),
        ConversionError::outputLocationNotWritable("/home/u/out/clip.mp4"));

    // Without a path only a placeholder in the working folder can be named.
    const ConversionError fallback
        = ErrorHandler::handleAVError(mediaError(MediaErrorCode::fileAlreadyExists));
    EXPECT_EQ(fallback.errorCase(), ConversionError::Case::outputLocationNotWritable);
    // The fallback is resolved against the process's current directory. Comparing it with
    // QDir::current() keeps this check independent of where the test runs.
    EXPECT_EQ(fallback.path(), QDir::current().absoluteFilePath(QStringLiteral("output file")));
    EXPECT_TRUE(fallback.errorDescription().endsWith(QStringLiteral("/output file")));
}

TEST(HandleAVError, ThrownErrorsPassThroughOrMap)
{
    const ConversionError engineErrors[]
        = { ConversionError::cancelled(), ConversionError::insufficientDiskSpace(5, 3),
              ConversionError::invalidFileStructure("broken") };
    for (const ConversionError& error : engineErrors) {
        SCOPED_TRACE(error.what());
        // Both the std::exception& overload and the exception_ptr overload are exercised. A
        // ConversionError is returned equal, with its figures and message intact, not wrapped a
        // second time.
        EXPECT_EQ(ErrorHandler::handleAVError(static_cast<const std::exception&>(error)), error);
        EXPECT_EQ(ErrorHandler::handleAVError(std::make_exception_ptr(error)), error);
    }

    // A MediaException is unwrapped to its MediaError and mapped as in the first test, so
    // decoderNotFound becomes codecNotSupported.
    const MediaException media(mediaError(MediaErrorCode::decoderNotFound));
    const ConversionError decoder = ConversionError::codecNotSupported("Decoder not found");
    EXPECT_EQ(ErrorHandler::handleAVError(static_cast<const std::exception&>(media)), decoder);
    EXPECT_EQ(ErrorHandler::handleAVError(std::make_exception_ptr(media)), decoder);

    // Any other std::exception becomes conversionFailed, with what() as its message.
    const std::runtime_error plain("disk went away");
    EXPECT_EQ(
        ErrorHandler::handleAVError(plain), ConversionError::conversionFailed("disk went away"));
    EXPECT_EQ(ErrorHandler::handleAVError(std::make_exception_ptr(plain)),
        ConversionError::conversionFailed("disk went away"));

    // Neither a non-standard exception nor an empty pointer breaks the mapping.
    EXPECT_EQ(ErrorHandler::handleAVError(std::make_exception_ptr(42)).errorCase(),
        ConversionError::Case::conversionFailed);
    // A default-constructed exception_ptr holds nothing to rethrow, yet the handler still returns
    // conversionFailed rather than throwing.
    EXPECT_EQ(ErrorHandler::handleAVError(std::exception_ptr()).errorCase(),
        ConversionError::Case::conversionFailed);
}

TEST(HandleFileSystemError, ErrnoAndFoundationCodesMapByOperation)
{
    const QString file = QStringLiteral("/media/disk/in/song.wav");
    const auto read = FileOperation::read;
    const auto write = FileOperation::write;
    // The permission message names only the file's name, song.wav, and not its folder.
    const ConversionError cannotRead
        = ConversionError::permissionDenied("Cannot read file: song.wav");
    const ConversionError notFound = ConversionError::inputFileNotFound(file);
    const ConversionError notWritable = ConversionError::outputLocationNotWritable(file);
    struct Row {
        int code;
        FileOperation operation;
        ConversionError expected;
    };
    // Rows read as code, operation, expected. EACCES and EPERM split by operation: cannot read on
    // read, not writable on write. ENOENT means a missing input on read but a not-writable output
    // on write. 257, 513 and 516 each map the same way for either operation. ENOSPC and any
    // unlisted code fall to unknownError, built from "File system error: " and the error's
    // description.
    const Row rows[] = {
        { 257, read, cannotRead },
        { 257, write, cannotRead },
        { EACCES, read, cannotRead },
        { EPERM, read, cannotRead },
        { 260, read, notFound },
        { ENOENT, read, notFound },
        { 513, write, notWritable },
        { 513, read, notWritable },
        { EACCES, write, notWritable },
        { EPERM, write, notWritable },
        { EROFS, write, notWritable },
        { ENOENT, write, notWritable }, // a missing output folder
        { 516, write, notWritable },
        { 516, read, notWritable },
        { EEXIST, write, notWritable },
        { ENOSPC, write, ConversionError::unknownError("File system error: details") },
        { 4, read, ConversionError::unknownError("File system error: details") },
    };
    for (const Row& row : rows) {
        // The trace names both the code and the operation, since the same code appears with both
        // operations.
        SCOPED_TRACE(std::to_string(row.code) + (row.operation == read ? " read" : " write"));
        EXPECT_EQ(ErrorHandler::handleFileSystemError(
                      FileSystemError { row.code, row.operation, QStringLiteral("details") }, file),
            row.expected);
    }
    // fromErrno fills the description from strerror for the code. The expected text is built the
    // same way, so it matches in whatever locale the test runs.
    EXPECT_EQ(ErrorHandler::handleFileSystemError(FileSystemError::fromErrno(ENOSPC, write), file)
                  .errorDescription(),
        QStringLiteral("Unknown error: File system error: ")
            + QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

TEST(HandleFileSystemError, PlainErrorsAreJudgedByCodeWhateverTheDomain)
{
    const QString file = QStringLiteral("/out/clip.mov");
    for (const QString& domain :
        { QStringLiteral("POSIX"), kMediaErrorDomain, QStringLiteral("Anything") }) {
        SCOPED_TRACE(domain.toStdString());
        // 516 is judged as a file-system code whichever domain carries it. handleAVError, by
        // contrast, reads codes only in the media domain.
        const MediaError exists { domain, 516, QStringLiteral("exists"), std::nullopt };
        EXPECT_EQ(ErrorHandler::handleFileSystemError(exists, file),
            ConversionError::outputLocationNotWritable(file));
    }
    // A media-domain code that has no file-system meaning here falls to unknownError and keeps its
    // description.
    const MediaError other { kMediaErrorDomain, MediaErrorCode::diskFull, QStringLiteral("full"),
        std::nullopt };
    EXPECT_EQ(ErrorHandler::handleFileSystemError(other, file),
        ConversionError::unknownError("File system error: full"));
}

TEST(CheckDiskSpace, ComparesBytesAndReportsTruncatedMebibytes)
{
    const QString path = QStringLiteral("/out/clip.mp4");
    struct Row {
        std::optional<int64_t> available;
        int64_t required;
        std::optional<ConversionError> expected;
    };
    // Bytes are compared exactly, and only then are the figures truncated. 1,048,575 available
    // against 1,572,864 required gives (1, 0). Equal byte counts pass. 10 GiB against 10 GiB plus
    // one byte fails, even though both truncate to 10240. A reading with no available figure is
    // not judged at all, even against the largest possible request.
    const Row rows[] = {
        { 1'048'575, 1'572'864, ConversionError::insufficientDiskSpace(1, 0) },
        { 1'572'864, 1'572'864, std::nullopt },
        { 1'572'865, 1'572'864, std::nullopt },
        { 10LL << 30, (10LL << 30) + 1, ConversionError::insufficientDiskSpace(10240, 10240) },
        { 0, 1, ConversionError::insufficientDiskSpace(0, 0) },
        { 0, 0, std::nullopt },
        { std::nullopt, std::numeric_limits<int64_t>::max(), std::nullopt },
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        DiskSpaceReading reading;
        reading.availableBytes = rows[i].available;
        EXPECT_EQ(conversionErrorFrom(
                      [&] { ErrorHandler::checkDiskSpace(reading, path, rows[i].required); }),
            rows[i].expected);
    }
}

TEST(CheckDiskSpace, AFailedQueryIsThrownAsAPosixError)
{
    DiskSpaceReading failed;
    // A reading with an error code set is rethrown as a MediaException in the POSIX domain. It
    // carries the reading's code and description, and the queried path.
    failed.errorCode = EIO;
    failed.errorDescription = QStringLiteral("Input/output error");
    try {
        ErrorHandler::checkDiskSpace(failed, QStringLiteral("/out"), 1);
        FAIL() << "expected a MediaException";
    } catch (const MediaException& thrown) {
        EXPECT_EQ(thrown.error().domain, kPosixErrorDomain);
        EXPECT_EQ(thrown.error().code, EIO);
        EXPECT_EQ(thrown.error().description, QStringLiteral("Input/output error"));
        EXPECT_EQ(thrown.error().path, QStringLiteral("/out"));
    }
}

TEST(CheckDiskSpace, QueriesTheRealVolume)
{
    testsupport::TempDir dir;
    // This overload measures the temp folder's volume itself. Asking for zero bytes must pass on
    // any volume.
    EXPECT_NO_THROW(ErrorHandler::checkDiskSpace(dir.path(), 0));
    // No real volume holds INT64_MAX bytes, so this must fail. requiredMB is that value truncated
    // to mebibytes.
    const auto tooMuch = conversionErrorFrom(
        [&] { ErrorHandler::checkDiskSpace(dir.path(), std::numeric_limits<int64_t>::max()); });
    ASSERT_TRUE(tooMuch.has_value());
    EXPECT_EQ(tooMuch->errorCase(), ConversionError::Case::insufficientDiskSpace);
    EXPECT_EQ(tooMuch->requiredMB(), std::numeric_limits<int64_t>::max() / 1'048'576);

    try {
        // A folder that does not exist cannot be measured. The failure surfaces as a POSIX
        // MediaException carrying ENOENT, not as a ConversionError.
        ErrorHandler::checkDiskSpace(dir.file(QStringLiteral("missing/folder")), 1);
        FAIL() << "expected a MediaException";
    } catch (const MediaException& thrown) {
        EXPECT_EQ(thrown.error().domain, kPosixErrorDomain);
        EXPECT_EQ(thrown.error().code, ENOENT);
    }
}

TEST(ValidateInputFile, MissingThenUnreadableOnDisk)
{
    testsupport::TempDir dir;
    const QString song = dir.file(QStringLiteral("song.wav"));
    // The file has not been created yet, so this is the missing case. The description names only
    // song.wav.
    const auto missing = conversionErrorFrom([&] { ErrorHandler::validateInputFile(song); });
    EXPECT_EQ(missing, ConversionError::inputFileNotFound(song));
    EXPECT_EQ(missing->errorDescription(), QStringLiteral("Input file not found: song.wav"));

    QFile file(song);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Once created, even an empty file is enough to pass.
    EXPECT_NO_THROW(ErrorHandler::validateInputFile(song));
}

TEST(ValidateInputFile, UnreadableFileIsPermissionDenied)
{
    // access() grants root everything: the refusal is played by the calls' double.
    testsupport::TempDir dir;
    const QString song = dir.file(QStringLiteral("in/song.wav"));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("in"))));
    QFile file(song);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // While calls lives, access() on song answers EACCES, but existence is still read from the
    // disk, where the file really is.
    testsupport::RecordingFileSystemCalls calls;
    calls.accessAnswers[song] = EACCES;

    const auto denied = conversionErrorFrom([&] { ErrorHandler::validateInputFile(song); });
    ASSERT_TRUE(denied.has_value());
    // Unlike the read case of handleFileSystemError, this message is fixed and does not name the
    // file.
    EXPECT_EQ(*denied, ConversionError::permissionDenied("Cannot read input file"));
    EXPECT_EQ(
        denied->errorDescription(), QStringLiteral("Permission denied: Cannot read input file"));
    EXPECT_EQ(
        denied->recoverySuggestion(), QStringLiteral("Check the file and folder permissions."));

    // Missing is reported before unreadable.
    const QString missing = dir.file(QStringLiteral("in/x.wav"));
    // x.wav is never created, and it is refused as well. The result must still be "not found", so
    // existence is checked first.
    calls.accessAnswers[missing] = EACCES;
    EXPECT_EQ(conversionErrorFrom([&] { ErrorHandler::validateInputFile(missing); }),
        ConversionError::inputFileNotFound(missing));
}

TEST(ValidateOutputLocation, ReportsTheFolderNotTheFile)
{
    testsupport::TempDir dir;
    const QString b = dir.file(QStringLiteral("b"));
    const QString ok = dir.file(QStringLiteral("ok"));
    const QString plainFile = dir.file(QStringLiteral("file"));
    ASSERT_TRUE(QDir().mkpath(b));
    ASSERT_TRUE(QDir().mkpath(ok));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // access() grants root everything: the refusals and grants are played.
    testsupport::RecordingFileSystemCalls calls;
    // The played answers: b is refused; ok and the root folder are granted.
    calls.accessAnswers[b] = EACCES;
    calls.accessAnswers[ok] = 0;
    calls.accessAnswers[QStringLiteral("/")] = 0;

    // The error names the folder b, the parent of out.mp4, and not the file itself.
    const ConversionError notWritable = ConversionError::outputLocationNotWritable(b);
    EXPECT_EQ(conversionErrorFrom([&] { ErrorHandler::validateOutputLocation(b + "/out.mp4"); }),
        notWritable);
    EXPECT_EQ(
        notWritable.errorDescription(), QStringLiteral("Cannot write to output location: ") + b);
    // missing exists neither on disk nor among the answers. It is reported as a not-writable
    // output under its own path, not as a missing input.
    const QString missing = dir.file(QStringLiteral("missing"));
    EXPECT_EQ(
        conversionErrorFrom([&] { ErrorHandler::validateOutputLocation(missing + "/out.mp4"); }),
        ConversionError::outputLocationNotWritable(missing));
    // A regular file where the folder should be cannot take the output.
    calls.accessAnswers[plainFile] = 0;
    // plainFile is granted by access(), so only its not being a directory can make it fail.
    EXPECT_EQ(
        conversionErrorFrom([&] { ErrorHandler::validateOutputLocation(plainFile + "/out.mp4"); }),
        ConversionError::outputLocationNotWritable(plainFile));
    EXPECT_NO_THROW(ErrorHandler::validateOutputLocation(ok + "/out.mp4"));
    // A file at the top level has "/" as its parent folder, which the played answers grant.
    EXPECT_NO_THROW(ErrorHandler::validateOutputLocation("/out.mp4"));
}

TEST(ValidateOutputLocation, RealFoldersOnDisk)
{
    testsupport::TempDir dir;
    // Without a double, the real temp folder is writable, and a missing subfolder is refused just
    // as with played answers.
    EXPECT_NO_THROW(ErrorHandler::validateOutputLocation(dir.file(QStringLiteral("out.mp4"))));
    const QString missing = dir.file(QStringLiteral("missing"));
    EXPECT_EQ(
        conversionErrorFrom([&] { ErrorHandler::validateOutputLocation(missing + "/out.mp4"); }),
        ConversionError::outputLocationNotWritable(missing));
}

TEST(FileProbe, DefaultProbeReadsTheFileSystemAndTestProbeReplacesIt)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("a.txt"));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();

    EXPECT_TRUE(FileProbe::exists(file));
    EXPECT_FALSE(FileProbe::isDirectory(file));
    EXPECT_TRUE(FileProbe::isDirectory(dir.path()));
    EXPECT_TRUE(FileProbe::isReadable(file));
    EXPECT_TRUE(FileProbe::isWritable(dir.path()));
    EXPECT_FALSE(FileProbe::exists(dir.file(QStringLiteral("none"))));
    EXPECT_FALSE(FileProbe::isReadable(dir.file(QStringLiteral("none"))));
    // An empty path does not exist.
    EXPECT_FALSE(FileProbe::exists(QString()));

    {
        testsupport::RecordingFileSystemCalls refusing;
        refusing.accessAnswers[file] = EACCES;
        // Refusing access does not hide the file. Only readability follows the played answer,
        // while existence still reflects the disk.
        EXPECT_TRUE(FileProbe::exists(file));
        EXPECT_FALSE(FileProbe::isReadable(file));
        // The double recorded calls, which shows the probe went through it rather than straight to
        // the file system.
        EXPECT_FALSE(refusing.stats().empty());
    }
    // Once refusing is destroyed, the real file system answers again.
    EXPECT_TRUE(FileProbe::isReadable(file));
}

// What the writer reports when the output drive refuses a size or a name
// becomes a text that names the drive's limit, with advice that fits it.
TEST(HandleAVError, TheOutputDrivesLimitsAreNamed)
{
    namespace WriterErrors = platform::media::WriterErrors;
    const QString stick = QStringLiteral("/media/stick/");
    struct Row {
        const char* what;
        MediaError error;
        QString description;
        QString suggestion;
    };
    const QString otherDrive = QStringLiteral(
        "Rename the file without these characters, or choose an output location on a drive "
        "that allows them.");
    // Each row builds the writer's error as it would arise: a write failing with EFBIG, or a
    // create failing with EINVAL or EILSEQ. For a refused name, the description lists the
    // characters the drive cannot store, in the order they occur in that name. A control character
    // is written as its code point, and a trailing dot or blank is described in words. A name with
    // none of these gets no list and a more general suggestion.
    const Row rows[] = {
        { "a write past the size limit",
            WriterErrors::ffmpegFailure(
                AVERROR(EFBIG), QStringLiteral("Writing media data"), stick + "film.mov"),
            QStringLiteral("The output drive cannot hold files over 4 GB: /media/stick/film.mov"),
            QStringLiteral("Choose an output location on a drive formatted as exFAT, NTFS or "
                           "ext4, or settings that make a smaller file.") },
        { "exFAT refusing ':' and '?'", WriterErrors::fileCreation(EINVAL, stick + "a:b?.wav"),
            QStringLiteral("The output drive cannot store the file name “a:b?.wav”: it does not "
                           "allow “:” and “?”"),
            otherDrive },
        { "NTFS with Windows names",
            WriterErrors::fileCreation(EINVAL, stick + "take \"1\" | *final*.mp4"),
            QStringLiteral("The output drive cannot store the file name “take \"1\" | "
                           "*final*.mp4”: it does not allow “\"”, “|” and “*”"),
            otherDrive },
        { "a control character and a blank at the end",
            WriterErrors::fileCreation(EINVAL, stick + "x\x1b.wav "),
            QStringLiteral("The output drive cannot store the file name “x\x1b.wav ”: it does not "
                           "allow “U+001B” and “a dot or a blank at the end”"),
            otherDrive },
        { "a drive without Unicode names", WriterErrors::fileCreation(EILSEQ, stick + "Café.m4a"),
            QStringLiteral("The output drive cannot store the file name “Café.m4a”: it does not "
                           "allow “é”"),
            otherDrive },
        { "a refused name of nothing special",
            WriterErrors::fileCreation(EINVAL, stick + "plain.m4a"),
            QStringLiteral("The output drive cannot store the file name “plain.m4a”"),
            QStringLiteral("Rename the file, or choose a different output location.") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ConversionError mapped = ErrorHandler::handleAVError(row.error);
        EXPECT_EQ(mapped.errorDescription(), row.description);
        EXPECT_EQ(mapped.recoverySuggestion(), row.suggestion);
    }
    // Without the file, the limit cannot be named: the general text stays.
    EXPECT_EQ(ErrorHandler::handleAVError(mediaError(MediaErrorCode::fileTooLarge)).errorCase(),
        ConversionError::Case::conversionFailed);
}

namespace
{

// A drive of a given type whose folders are the real ones: what the writer
// reads when a create or a write has failed, played through the file system
// type statfs() gives and, for a FUSE drive, the mount table's type.
// Installed while it lives.
class DriveOfKind
{
public:
    // Each kind sets only the drive type the double reports and, for the FUSE kinds, a mount
    // table. Nothing else is stored.
    explicit DriveOfKind(FileProbe::DriveKind kind)
    {
        using Kind = FileProbe::DriveKind;
        // Through FUSE, statfs gives only the FUSE type, so the real type has to come from the
        // mount table. The line mounts "/" with the given type after the "-" separator, so every
        // path, the temp folder included, falls under it.
        const auto throughFuse = [this](const char* type) {
            calls_.driveType = 0x65735546; // FUSE
            calls_.mounts = QByteArray("1 0 0:1 / / rw - ") + type + " /dev/sdz1 rw\n";
        };
        switch (kind) {
        case Kind::other:
            calls_.driveType = 0xEF53; // ext4
            break;
        case Kind::fat:
            calls_.driveType = 0x4d44;
            break;
        case Kind::fatThroughFuse:
            throughFuse("fuse.fusefat");
            break;
        case Kind::exfat:
            calls_.driveType = 0x2011BAB0;
            break;
        case Kind::ntfs:
            calls_.driveType = 0x7366746e;
            break;
        case Kind::fuseBlock:
            throughFuse("fuseblk");
            break;
        }
    }

private:
    // The double that carries the played drive. Its lifetime is this object's.
    testsupport::RecordingFileSystemCalls calls_;
};

} // namespace

// FAT and exFAT through FUSE refuse a name they cannot store with EPERM and
// ENOENT, and FAT's size limit with EPERM: the drive's type tells these
// apart from a refused permission or a missing folder.
TEST(HandleAVError, DriveErrorsThroughFuseAreNamedByTheDrivesType)
{
    namespace WriterErrors = platform::media::WriterErrors;
    using Kind = FileProbe::DriveKind;
    testsupport::TempDir dir;
    // The trailing slash lets each row append a file name directly.
    const QString folder = dir.path() + QStringLiteral("/");
    // gone/ is never created, so paths under it have a missing folder.
    const QString missing = folder + QStringLiteral("gone/");
    const QString refusedName = QStringLiteral("The output drive cannot store the file name "
                                               "“a:b?.wav”: it does not allow “:” and “?”");
    const QString refusedAccent = QStringLiteral(
        "The output drive cannot store the file name “e é.wav”: it does not allow “é”");
    const auto notWritable = [](const QString& path) {
        return QStringLiteral("Cannot write to output location: ") + path;
    };
    struct Row {
        const char* what;
        Kind drive;
        int errnoValue;
        QString path;
        QString description;
    };
    // Rows read: drive, errno from the create, path, expected description. The name is blamed only
    // when the folder exists and the name holds something that drive cannot store. The same EPERM
    // or ENOENT becomes not writable when the folder is missing, when the name is storable, on
    // ext4, or, for a name outside ASCII, on exFAT.
    const Row creates[] = {
        { "FAT through FUSE: EPERM for the name", Kind::fatThroughFuse, EPERM, folder + "a:b?.wav",
            refusedName },
        { "exFAT through FUSE: ENOENT for the name", Kind::exfat, ENOENT, folder + "a:b?.wav",
            refusedName },
        { "an unnamed FUSE drive: EPERM for the name", Kind::fuseBlock, EPERM, folder + "a:b?.wav",
            refusedName },
        { "exFAT, the folder missing", Kind::exfat, ENOENT, missing + "a:b?.wav",
            notWritable(missing + "a:b?.wav") },
        { "FAT, a name it can store: a refused permission", Kind::fatThroughFuse, EPERM,
            folder + "ab.wav", notWritable(folder + "ab.wav") },
        { "ext4: EPERM is a refused permission", Kind::other, EPERM, folder + "a:b?.wav",
            notWritable(folder + "a:b?.wav") },
        // FAT's driver in FUSE refuses names outside ASCII as well, whatever
        // code it gives; the folder is writable.
        { "FAT through FUSE: EPERM for a name outside ASCII", Kind::fatThroughFuse, EPERM,
            folder + "e é.wav", refusedAccent },
        { "FAT through FUSE: EINVAL for a name outside ASCII", Kind::fatThroughFuse, EINVAL,
            folder + "e é.wav", refusedAccent },
        { "FAT through FUSE: EILSEQ for a name outside ASCII", Kind::fatThroughFuse, EILSEQ,
            folder + "e é.wav", refusedAccent },
        { "an unnamed FUSE drive: EPERM for a name outside ASCII", Kind::fuseBlock, EPERM,
            folder + "e é.wav", refusedAccent },
        { "FAT through FUSE, a name outside ASCII, the folder missing", Kind::fatThroughFuse, EPERM,
            missing + "e é.wav", notWritable(missing + "e é.wav") },
        // exFAT and NTFS store such names: their refusal is something else.
        { "exFAT: EPERM for a name outside ASCII", Kind::exfat, EPERM, folder + "e é.wav",
            notWritable(folder + "e é.wav") },
    };
    for (const Row& row : creates) {
        SCOPED_TRACE(row.what);
        // A fresh drive for each row, destroyed at the end of the iteration, so no row's drive
        // type carries into the next.
        const DriveOfKind drive(row.drive);
        const ConversionError mapped
            = ErrorHandler::handleAVError(WriterErrors::fileCreation(row.errnoValue, row.path));
        EXPECT_EQ(mapped.errorDescription(), row.description);
    }

    // A write refused with EPERM: the size limit when it passes the drive's
    // largest file, else the driver's own refusal.
    constexpr int64_t twoGiB = 0x80000000LL;
    constexpr int64_t fourGiB = 0x100000000LL;
    struct Write {
        const char* what;
        Kind drive;
        int64_t position;
        QString description;
    };
    const QString film = folder + QStringLiteral("film.mov");
    // The driver's own refusal reads as a general media failure, ending in the EPERM text.
    const QString refused = QStringLiteral(
        "Conversion failed: Media framework error: Writing media data failed: Operation not "
        "permitted");
    // Each write is 4096 bytes long and starts at the given position. Starting 100 bytes below 2
    // GiB, it would end past 0x7FFFFFFF, the largest file FAT through FUSE holds according to
    // largestFile below, so the 2 GB limit is named. A write starting at 2 GiB is named as well,
    // but one starting past it is not. Kernel FAT is named only near 4 GB, and ext4 never.
    const Write writes[] = {
        { "FAT through FUSE at 2 GiB", Kind::fatThroughFuse, twoGiB - 100,
            QStringLiteral("The output drive cannot hold files over 2 GB: ") + film },
        { "FAT through FUSE, the write at 2 GiB itself", Kind::fatThroughFuse, twoGiB,
            QStringLiteral("The output drive cannot hold files over 2 GB: ") + film },
        { "FAT through FUSE past 2 GiB already", Kind::fatThroughFuse, twoGiB + 100, refused },
        { "FAT in the kernel at 2 GiB", Kind::fat, twoGiB - 100, refused },
        { "FAT in the kernel at 4 GiB", Kind::fat, fourGiB - 100,
            QStringLiteral("The output drive cannot hold files over 4 GB: ") + film },
        { "ext4 at 2 GiB", Kind::other, twoGiB - 100, refused },
    };
    for (const Write& row : writes) {
        SCOPED_TRACE(row.what);
        const DriveOfKind drive(row.drive);
        // writeErrno turns the driver's EPERM into the code the writer reports, from the file's
        // drive and the write's position and length. The result is then wrapped as an ffmpeg
        // failure, the way the writer produces it.
        const int errnoValue = WriterErrors::writeErrno(EPERM, row.position, 4096, film);
        const ConversionError mapped = ErrorHandler::handleAVError(WriterErrors::ffmpegFailure(
            AVERROR(errnoValue), QStringLiteral("Writing media data"), film));
        EXPECT_EQ(mapped.errorDescription(), row.description);
    }
}

TEST(FileProbe, TheDriveOfAFileNotYetWrittenIsItsFolders)
{
    testsupport::TempDir dir;
    // The test folder is on an ordinary drive, whatever the file's name.
    EXPECT_EQ(FileProbe::driveKind(dir.file(QStringLiteral("gone/not yet:written.wav"))),
        FileProbe::driveKind(dir.path()));
    using Kind = FileProbe::DriveKind;
    // With each played drive, the probe must return the kind that drive was set up as. a.wav does
    // not exist, so the kind comes from its folder.
    for (const Kind kind : { Kind::other, Kind::fat, Kind::fatThroughFuse, Kind::exfat, Kind::ntfs,
             Kind::fuseBlock }) {
        const DriveOfKind drive(kind);
        EXPECT_EQ(FileProbe::driveKind(dir.file(QStringLiteral("a.wav"))), kind);
    }
    // FAT through FUSE holds at most 2^31 − 1 bytes per file; exFAT gives 0.
    EXPECT_EQ(FileProbe::largestFile(FileProbe::DriveKind::fatThroughFuse), 0x7FFFFFFFLL);
    EXPECT_EQ(FileProbe::largestFile(FileProbe::DriveKind::exfat), 0);
}
