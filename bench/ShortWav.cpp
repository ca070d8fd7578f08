/*
 * Builds the bytes of a mono 16-bit 48 kHz WAV tone in memory, and fills a temporary folder with
 * copies of one 50 ms tone. The folder object stops at the first failure and records why, so
 * callers check failure() before trusting files().
 */
#include "ShortWav.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <cmath>

namespace bench
{

QByteArray shortWav(int milliseconds)
{
    constexpr quint32 rate = 48000;
    // For 50 ms this gives 48000 * 50 / 1000 = 2400 frames and 4800 data bytes, so the file is 44
    // + 4800 = 4844 bytes; rate times milliseconds must fit in 32 bits.
    const quint32 frames = rate * quint32(milliseconds) / 1000;
    const quint32 dataBytes = frames * 2;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk: 16 bytes, format 1 (PCM), one channel, the rate, rate * 2 bytes per second,
    // 2-byte frames, 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < frames; ++i)
        out << qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * double(i) / rate)));
    return bytes;
}

ShortWavFolder::ShortWavFolder(const QString& parent, int count)
    : folder_(parent + QStringLiteral("/short-wavs-XXXXXX"))
{
    if (!folder_.isValid()) {
        failure_ = QStringLiteral("cannot make a folder for the files below ") + parent;
        return;
    }
    const QDir root(folder_.path());
    root.mkpath(QStringLiteral("in"));
    root.mkpath(QStringLiteral("out"));
    const QByteArray wav = shortWav(50);
    for (int i = 0; i < count; ++i) {
        const QString path
            = root.filePath(QStringLiteral("in/take %1.wav").arg(i, 5, 10, QChar(u'0')));
        QFile file(path);
        // On a failed open or short write the loop stops, and files_ keeps only the paths already
        // written.
        if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size()) {
            failure_ = QStringLiteral("cannot write ") + path;
            return;
        }
        files_.append(path);
    }
}

} // namespace bench
