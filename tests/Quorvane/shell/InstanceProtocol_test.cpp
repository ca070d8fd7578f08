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
    const QString longPath = QStringLiteral("/") + QString(64 * 1024, QLatin1Char('a'));
    const QString limitPath = QStringLiteral("/") + QString(64 * 1024 - 1, QLatin1Char('a'));
    const Case cases[] = {
        { "path at the limit", InstanceProtocol::encodeRequest({ limitPath }),
            Reader::State::complete, {} },
        { "path over the limit", InstanceProtocol::encodeRequest({ longPath }),
            Reader::State::refused, InstanceProtocol::pathTooLongReason() },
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
