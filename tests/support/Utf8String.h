#pragma once

#include <QString>

namespace testsupport
{

// Short for QString::fromUtf8, for the many file names and texts with
// accents, emoji or other non-ASCII letters the tests write as literals.
inline QString s(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace testsupport
