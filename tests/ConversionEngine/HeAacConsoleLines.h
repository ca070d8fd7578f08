#pragma once

// What the console says of an HE-AAC stream: the codec its lines name beside
// a bit rate, and the rate they leave the reader with.

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace audiotest
{

struct StatedHeAacRate {
    // The codecs named before a figure, in line order ("HE-AAC", "HE-AAC v2").
    QStringList codecs;
    // The last rate stated, in kb/s: a "wrote" figure is the rate written;
    // in any other line the last figure is the rate set ("cannot code 256 kb/s
    // ... - using 224.5 kb/s", "🎵 Output Audio: ..., HE-AAC 64 kb/s").
    std::optional<double> kilobits;
};

inline StatedHeAacRate statedHeAacRate(const QStringList& lines)
{
    static const QRegularExpression figure(QStringLiteral("([0-9]+(?:\\.[0-9]+)?) kb/s"));
    static const QRegularExpression codec(QStringLiteral("HE-AAC(?: v2)?"));
    StatedHeAacRate stated;
    for (const QString& line : lines) {
        if (!line.contains(QStringLiteral("HE-AAC")) || !line.contains(QStringLiteral(" kb/s")))
            continue;
        const QRegularExpressionMatch named = codec.match(line);
        stated.codecs << named.captured(0);
        QRegularExpressionMatchIterator matches = figure.globalMatch(line);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (line.contains(QStringLiteral(" wrote ")) || !matches.hasNext()) {
                stated.kilobits = match.captured(1).toDouble();
                break;
            }
        }
    }
    return stated;
}

} // namespace audiotest
