#pragma once

#include <QByteArray>
#include <QDir>
#include <QStringList>

#include <optional>

namespace bench
{

// A WAV file's bytes: a 440 Hz tone of `milliseconds`, 48 kHz, mono, 16-bit PCM.
QByteArray shortWav(int milliseconds);

// Writes `count` WAVs of 50 ms below `root`, "in/take 00000.wav" onwards,
// and gives their paths; nothing (and the path in `failure`) when one cannot
// be written.
std::optional<QStringList> writeShortWavs(const QDir& root, int count, QString& failure);

} // namespace bench
