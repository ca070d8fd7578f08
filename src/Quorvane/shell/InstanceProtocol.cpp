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

QString pathTooLongReason()
{
    return QStringLiteral("A file path is longer than 64 KiB.");
}

QString requestTooLargeReason()
{
    return QStringLiteral("The list of files is larger than 64 MiB.");
}

QString malformedReason()
{
    return QStringLiteral("The request is malformed.");
}

RequestReader::State RequestReader::refuse(const QString& reason)
{
    refusal_ = reason;
    paths_.clear();
    buffer_.clear();
    state_ = State::refused;
    return state_;
}

RequestReader::State RequestReader::feed(const QByteArray& bytes)
{
    if (state_ != State::incomplete)
        return state_;
    buffer_.append(bytes);

    if (!bodyBytes_) {
        if (buffer_.size() < 4)
            return state_;
        bodyBytes_ = countAt(buffer_, 0);
        buffer_.remove(0, 4);
        if (*bodyBytes_ > maxRequestBytes)
            return refuse(requestTooLargeReason());
    }
    // Whole paths, each checked against the body and the limit before its
    // bytes are kept. The body comes first: bytes after the last path read
    // as a count would otherwise pass for an overlong path.
    while (buffer_.size() >= 4 && bodyRead_ < *bodyBytes_) {
        const quint32 pathBytes = countAt(buffer_, 0);
        if (quint64(bodyRead_) + 4 + pathBytes > *bodyBytes_)
            return refuse(malformedReason());
        if (pathBytes > maxPathBytes)
            return refuse(pathTooLongReason());
        if (buffer_.size() < 4 + qsizetype(pathBytes))
            break;
        // Only whole paths make sense to the program, which has no working
        // folder in common with the launch that sent them.
        const QString path = QString::fromUtf8(buffer_.constData() + 4, pathBytes);
        if (!path.startsWith(u'/'))
            return refuse(malformedReason());
        paths_.append(path);
        buffer_.remove(0, 4 + pathBytes);
        bodyRead_ += 4 + pathBytes;
    }
    // Bytes past the body, or a tail too short to hold a count.
    const quint64 seen = bodyRead_ + quint64(buffer_.size());
    if (seen > *bodyBytes_ || (!buffer_.isEmpty() && seen == *bodyBytes_))
        return refuse(malformedReason());
    if (bodyRead_ == *bodyBytes_)
        state_ = State::complete;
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
