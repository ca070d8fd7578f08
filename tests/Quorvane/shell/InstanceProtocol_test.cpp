#include "Quorvane/shell/InstanceProtocol.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace Quorvane;
using Reader = InstanceProtocol::RequestReader;

namespace
{

QByteArray count(quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    return QByteArray(raw, 4);
}

// A request of paths given as raw bytes, whatever they hold.
QByteArray rawRequest(const QList<QByteArray>& paths)
{
    QByteArray body;
    for (const QByteArray& path : paths)
        body += count(quint32(path.size())) + path;
    return count(quint32(body.size())) + body;
}

} // namespace

TEST(InstanceProtocol, RequestArrivesWholeOrInPieces)
{
    const QStringList paths { QStringLiteral("/home/a/Résumé 1.mov"), QStringLiteral("/b c/d.wav"),
        QStringLiteral("/x/日本.mp3") };
    const QByteArray request = InstanceProtocol::encodeRequest(paths);

    Reader whole;
    EXPECT_EQ(whole.feed(request), Reader::State::complete);
    EXPECT_EQ(whole.paths(), paths);

    Reader bytewise;
    for (qsizetype i = 0; i < request.size(); ++i) {
        const Reader::State state = bytewise.feed(request.mid(i, 1));
        EXPECT_EQ(
            state, i + 1 < request.size() ? Reader::State::incomplete : Reader::State::complete);
    }
    EXPECT_EQ(bytewise.paths(), paths);

    // No paths: the reopen request.
    Reader empty;
    EXPECT_EQ(empty.feed(InstanceProtocol::encodeRequest({})), Reader::State::complete);
    EXPECT_TRUE(empty.paths().isEmpty());
}

TEST(InstanceProtocol, LimitsAndMalformedRequestsAreRefused)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        Reader::State state;
        QString refusal;
    };
    // No file has a path of PATH_MAX (4,096) bytes or more: such a path is
    // malformed, and one announced as 64 KiB is refused from its count alone.
    const QString limitPath = QStringLiteral("/") + QString(4094, QLatin1Char('a'));
    const QString longPath = QStringLiteral("/") + QString(4095, QLatin1Char('a'));
    const Case cases[] = {
        { "path of 4,095 bytes", InstanceProtocol::encodeRequest({ limitPath }),
            Reader::State::complete, {} },
        { "path of 4,096 bytes", InstanceProtocol::encodeRequest({ longPath }),
            Reader::State::refused, InstanceProtocol::malformedReason() },
        { "path of 64 KiB announced", count(4 + 64 * 1024) + count(64 * 1024) + QByteArray("/"),
            Reader::State::refused, InstanceProtocol::malformedReason() },
        // Refused from the announced size alone, before any body arrives.
        { "request over the limit", count(64 * 1024 * 1024 + 1), Reader::State::refused,
            InstanceProtocol::requestTooLargeReason() },
        { "path longer than the body", count(6) + count(10) + QByteArray("ab"),
            Reader::State::refused, InstanceProtocol::malformedReason() },
        { "bytes after the body", count(5) + count(1) + QByteArray("ab"), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        { "tail too short for a count", count(3) + QByteArray("abc"), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        // Four bytes after the last path read as a count larger than any path.
        { "bytes after the last path", count(9) + count(1) + QByteArray("/") + count(0xFFFFFF),
            Reader::State::refused, InstanceProtocol::malformedReason() },
        { "relative path", InstanceProtocol::encodeRequest({ QStringLiteral("clip.mov") }),
            Reader::State::refused, InstanceProtocol::malformedReason() },
        { "relative path after an absolute one",
            InstanceProtocol::encodeRequest(
                { QStringLiteral("/a.wav"), QStringLiteral("b/c.wav") }),
            Reader::State::refused, InstanceProtocol::malformedReason() },
        { "empty path", InstanceProtocol::encodeRequest({ QString() }), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        { "header only", count(8), Reader::State::incomplete, {} },
        // What no command line can carry: the name would be cut at the NUL,
        // or would not be the name of the file the bytes came from.
        { "NUL byte in a path", rawRequest({ QByteArray("/a\0b.mov", 8) }), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        { "NUL byte at a path's end", rawRequest({ "/ok.wav", QByteArray("/a\0", 3) }),
            Reader::State::refused, InstanceProtocol::malformedReason() },
        { "Latin-1 byte", rawRequest({ "/R\xe9sum\xe9.mov" }), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        { "overlong UTF-8 slash", rawRequest({ "/a\xc0\xaf.mov" }), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        { "UTF-8 of a lone surrogate", rawRequest({ "/a\xed\xa0\x80.mov" }), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        { "cut UTF-8 sequence", rawRequest({ "/a\xe6\x97.mov" }), Reader::State::refused,
            InstanceProtocol::malformedReason() },
        { "valid UTF-8", rawRequest({ "/R\xc3\xa9sum\xc3\xa9 \xf0\x9f\x8e\xac.mov" }),
            Reader::State::complete, {} },
    };
    for (const Case& c : cases) {
        Reader reader;
        EXPECT_EQ(reader.feed(c.bytes), c.state) << c.name;
        EXPECT_EQ(reader.refusal(), c.refusal) << c.name;
        if (c.state == Reader::State::refused) {
            EXPECT_TRUE(reader.paths().isEmpty()) << c.name;
        }
    }
}

TEST(InstanceProtocol, AnswerIsReadOnlyWhenWhole)
{
    const QByteArray refusal = InstanceProtocol::encodeAnswer(QStringLiteral("No."));
    EXPECT_FALSE(InstanceProtocol::readAnswer(refusal.left(5)).has_value());
    EXPECT_EQ(InstanceProtocol::readAnswer(refusal), QStringLiteral("No."));
    EXPECT_EQ(InstanceProtocol::readAnswer(InstanceProtocol::encodeAnswer({})), QString());
}

// A request of more paths than any command line can name is refused as soon
// as the count is passed: the reader never holds more than that many paths,
// whatever the request announces (here 2.6 million short paths, 20 MiB).
TEST(InstanceProtocol, RequestOfMorePathsThanALaunchCanNameIsRefusedEarly)
{
    constexpr quint32 total = 2'600'000;
    const QByteArray path = "/abcdefg"; // 8 bytes, 12 with its count
    const quint32 bodyBytes = total * quint32(4 + path.size());
    ASSERT_LE(bodyBytes, InstanceProtocol::maxRequestBytes);
    QByteArray chunk;
    for (int i = 0; i < 4096; ++i)
        chunk += count(quint32(path.size())) + path;

    Reader reader;
    ASSERT_EQ(reader.feed(count(bodyBytes)), Reader::State::incomplete);
    quint64 fed = 0;
    Reader::State state = Reader::State::incomplete;
    while (state == Reader::State::incomplete && fed < bodyBytes) {
        state = reader.feed(chunk);
        fed += quint64(chunk.size());
    }
    EXPECT_EQ(state, Reader::State::refused);
    EXPECT_EQ(reader.refusal(), InstanceProtocol::tooManyPathsReason());
    EXPECT_TRUE(reader.paths().isEmpty());
    // Refused within one chunk of the limit, long before the body's end.
    const quint64 limitBytes = quint64(InstanceProtocol::maxPaths + 1) * quint64(4 + path.size());
    EXPECT_LE(fed, limitBytes + quint64(chunk.size()));
    EXPECT_LT(fed, bodyBytes / 3);

    // As many paths as a command line can name are taken.
    QByteArray full;
    const QByteArray one = count(2) + QByteArray("/a");
    full.reserve(qsizetype(InstanceProtocol::maxPaths) * one.size());
    for (quint32 i = 0; i < InstanceProtocol::maxPaths; ++i)
        full += one;
    Reader atLimit;
    EXPECT_EQ(atLimit.feed(count(quint32(full.size())) + full), Reader::State::complete);
    EXPECT_EQ(quint64(atLimit.paths().size()), InstanceProtocol::maxPaths);
}
