#pragma once

#include <QString>

// Source files for the preset conversions, made apart from the tests that
// decode the outputs: MediaFixtures.h and MediaProbe.h do not mix in one
// translation unit.
namespace presettest
{

// A stereo WAV of `seconds` of white noise at 44.1 kHz, 16 bit.
QString makeStereoSource(const QString& path, double seconds);

} // namespace presettest
