#pragma once

#include <QByteArray>

namespace bench
{

// A WAV file's bytes: a 440 Hz tone of `milliseconds`, 48 kHz, mono, 16-bit PCM.
QByteArray shortWav(int milliseconds);

} // namespace bench
