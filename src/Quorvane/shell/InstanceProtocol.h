#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <climits>
#include <optional>

namespace Quorvane
{

// What a later launch sends to the running program, and its answer.
//
// Request: a 32-bit big-endian byte count of the body, then the body: each
// path as a 32-bit big-endian byte count and its UTF-8 bytes. A request
// without paths asks the program to show its main window.
// Answer: a 32-bit big-endian byte count and a UTF-8 text; an empty text
// means the request was taken, any other text is why it was refused.
//
// Every path is passed on; only input that cannot be a sane request is
// refused: a path no file can have (PATH_MAX bytes or more), a request over 64 MiB or of more paths
// than a command line can hold, a path that is not absolute, holds a NUL byte or is not UTF-8, or a
// body whose counts do not add up (bytes after the last path included). A launch sends what its
// command line named, so none of these comes from a launch.
namespace InstanceProtocol
{
// The system opens no path of PATH_MAX bytes or more (the count includes
// the closing NUL), so a longer one names no file.
inline constexpr quint32 maxPathBytes = PATH_MAX - 1;
inline constexpr quint32 maxRequestBytes = 64 * 1024 * 1024;
// Linux gives a command line (arguments, environment and a pointer to each)
// at most 6 MiB, and a named file costs at least a character, its NUL and
// its pointer: no launch names more files than this.
inline constexpr quint32 maxPaths = 6 * 1024 * 1024 / (2 + sizeof(char*));

QByteArray encodeRequest(const QStringList& paths);
QByteArray encodeAnswer(const QString& refusal);

QString requestTooLargeReason();
QString tooManyPathsReason();
QString malformedReason();

// Reads a request as its bytes arrive.
class RequestReader
{
public:
    enum class State { incomplete, complete, refused };

    // Takes the bytes that arrived; returns the state after them.
    State feed(const QByteArray& bytes);
    State state() const { return state_; }
    const QStringList& paths() const { return paths_; }
    const QString& refusal() const { return refusal_; }

private:
    State refuse(const QString& reason);

    State state_ = State::incomplete;
    // Bytes not taken yet start at `taken_`: taking a path moves no bytes.
    QByteArray buffer_;
    qsizetype taken_ = 0;
    std::optional<quint32> bodyBytes_;
    quint32 bodyRead_ = 0;
    QStringList paths_;
    QString refusal_;
};

// Reads the answer; nothing until all of it has arrived.
std::optional<QString> readAnswer(const QByteArray& bytes);
} // namespace InstanceProtocol

} // namespace Quorvane
