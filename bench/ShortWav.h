#pragma once

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace bench
{

// A WAV file's bytes: a 440 Hz tone of `milliseconds`, 48 kHz, mono, 16-bit PCM.
QByteArray shortWav(int milliseconds);

// A temporary folder below `parent` (removed with this object) holding
// `count` WAVs of 50 ms, "in/take 00000.wav" onwards, and an empty "out".
class ShortWavFolder
{
public:
    ShortWavFolder(const QString& parent, int count);
    // Why the folder or a file could not be made; empty when all are there.
    QString failure() const { return failure_; }
    QDir root() const { return QDir(folder_.path()); }
    QStringList files() const { return files_; }

private:
    QTemporaryDir folder_;
    QStringList files_;
    QString failure_;
};

} // namespace bench
