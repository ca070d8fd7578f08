#pragma once

#include <QDateTime>
#include <QString>

namespace ConversionEngine
{

// The shortest decimal text that reads back as exactly the same number, the
// way console lines print measured values: a whole number keeps ".0"
// ("25.0", "1920.0"), others read like "29.97003" or "1.3333333333333333".
// Very large and very small magnitudes use an exponent ("1e+16").
QString shortestText(double value);
// The same for a single-precision number (29.97f prints "29.97").
QString shortestText(float value);

// A date as console lines show it, in UTC: "2024-05-01 12:34:56 +0000".
QString consoleDate(const QDateTime& date);

} // namespace ConversionEngine
