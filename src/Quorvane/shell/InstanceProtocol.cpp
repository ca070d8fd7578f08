#include "Quorvane/shell/InstanceProtocol.h"

#include <QtEndian>

namespace Quorvane::InstanceProtocol
{

namespace
{

void appendCount(QByteArray& bytes, quint32 count)
{
    char raw[4];
    qToBigEndian(count, raw);
    bytes.append(raw, 4);
}

quint32 countAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

} // namespace

QByteArray encodeRequest(const QStringList& paths)
{
    QByteArray body;
    for (const QString& path : paths) {
        const QByteArray utf8 = path.toUtf8();
        appendCount(body, quint32(utf8.size()));
        body.append(utf8);
    }
    QByteArray request;
    appendCount(request, quint32(body.size()));
    return request + body;
}

QByteArray encodeAnswer(const QString& refusal)
{
    const QByteArray utf8 = refusal.toUtf8();
    QByteArray answer;
    appendCount(answer, quint32(utf8.size()));
    return answer + utf8;
}

QString requestTooLargeReason()
{
    return QStringLiteral("The list of files is larger than 64 MiB.");
}

QString tooManyPathsReason()
{
    return QStringLiteral("The list holds more files than a command line can name.");
}

QString malformedReason()
{
    return QStringLiteral("The request is malformed.");
}

RequestReader::State RequestReader::refuse(const QString& reason)
{
    refusal_ = reason;
    paths_ = {};
    buffer_ = {};
    taken_ = 0;
    state_ = State::refused;
    return state_;
}

RequestReader::State RequestReader::feed(const QByteArray& bytes)
{
    if (state_ != State::incomplete)
        return state_;
    // What was taken goes before the new bytes are added, so the buffer
    // holds one unfinished path at most beside them.
    buffer_.remove(0, taken_);
    taken_ = 0;
    buffer_.append(bytes);
    auto available = [this] { return buffer_.size() - taken_; };

    if (!bodyBytes_) {
        if (available() < 4)
            return state_;
        bodyBytes_ = countAt(buffer_, 0);
        taken_ = 4;
        if (*bodyBytes_ > maxRequestBytes)
            return refuse(requestTooLargeReason());
    }
    // Whole paths, each checked against the body and the limit before its
    // bytes are kept. The body comes first: bytes after the last path read
    // as a count would otherwise pass for an overlong path.
    while (available() >= 4 && bodyRead_ < *bodyBytes_) {
        const quint32 pathBytes = countAt(buffer_, taken_);
        if (quint64(bodyRead_) + 4 + pathBytes > *bodyBytes_)
            return refuse(malformedReason());
        if (pathBytes > maxPathBytes)
            return refuse(malformedReason());
        if (available() < 4 + qsizetype(pathBytes))
            break;
        if (quint64(paths_.size()) >= maxPaths)
            return refuse(tooManyPathsReason());
        const QByteArrayView utf8(buffer_.constData() + taken_ + 4, pathBytes);
        // Only whole paths make sense to the program, which has no working
        // folder in common with the launch that sent them. A NUL byte would
        // cut the name short wherever the system reads it, and bytes that
        // are not UTF-8 would not name the file they came from.
        if (!utf8.startsWith('/') || utf8.contains('\0') || !utf8.isValidUtf8())
            return refuse(malformedReason());
        paths_.append(QString::fromUtf8(utf8));
        taken_ += 4 + pathBytes;
        bodyRead_ += 4 + pathBytes;
    }
    // Bytes past the body, or a tail too short to hold a count.
    const quint64 seen = bodyRead_ + quint64(available());
    if (seen > *bodyBytes_ || (available() > 0 && seen == *bodyBytes_))
        return refuse(malformedReason());
    if (bodyRead_ == *bodyBytes_) {
        buffer_ = {};
        taken_ = 0;
        state_ = State::complete;
    }
    return state_;
}

std::optional<QString> readAnswer(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 length = countAt(bytes, 0);
    if (bytes.size() < 4 + qsizetype(length))
        return std::nullopt;
    return QString::fromUtf8(bytes.constData() + 4, length);
}

} // namespace Quorvane::InstanceProtocol
