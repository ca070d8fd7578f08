#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace platform::media
{

// The error domain of the media layer. Its codes keep the numbers that the
// engine's error mapping expects.
inline const QString kMediaErrorDomain = QStringLiteral("org.quorvane.media");
// Operating-system errors (a missing file, no permission); the code is the errno value.
inline const QString kPosixErrorDomain = QStringLiteral("POSIX");

namespace MediaErrorCode
{
inline constexpr int encoderNotFound = -11834;
inline constexpr int decoderNotFound = -11833;
inline constexpr int fileFormatNotRecognized = -11828;
inline constexpr int fileAlreadyExists = -11823;
inline constexpr int invalidSourceMedia = -11822;
inline constexpr int diskFull = -11807;
// The output drive's limits: a file larger than its file system allows (the
// platform's "maximum file size reached"), and a file name it cannot store
// (our own code).
inline constexpr int fileTooLarge = -11811;
inline constexpr int fileNameNotStorable = -11890;
// An output whose sound track, read back, holds no samples although sound
// was encoded into it (our own code).
inline constexpr int noSound = -11891;
inline constexpr int unknown = -11800;
} // namespace MediaErrorCode

// The drive of an output that ran out of space: the bytes the output held
// when a write failed (it needed more), and the bytes the drive has once that
// unfinished output is removed.
struct DiskSpaceAtFailure {
    int64_t outputBytes = 0;
    int64_t availableBytes = 0;
    bool operator==(const DiskSpaceAtFailure&) const = default;
};

// A plain error: the media layer's own failures (domain kMediaErrorDomain)
// and other non-engine failures ("FileExists", "IntegratedLoudnessAnalyzer",
// file-system errors with an errno code).
struct MediaError {
    QString domain;
    int code = 0;
    QString description;
    std::optional<QString> path; // the file concerned, when there is one
    // With diskFull, when the output's drive could be measured.
    std::optional<DiskSpaceAtFailure> diskSpace = std::nullopt;

    bool isMediaFramework() const { return domain == kMediaErrorDomain; }
    bool operator==(const MediaError&) const = default;
};

// MediaError as an exception, for code paths that throw.
class MediaException : public std::runtime_error
{
public:
    explicit MediaException(MediaError error)
        : std::runtime_error(error.description.toStdString())
        , error_(std::move(error))
    {
    }
    const MediaError& error() const { return error_; }

private:
    MediaError error_;
};

} // namespace platform::media
