/*
 * Prints numbers as the shortest decimal text that reads back exactly, using std::to_chars, with
 * fixed or exponent form chosen by magnitude. Dates are printed in UTC with a literal +0000
 * suffix.
 */
#include "ConversionEngine/ConsoleText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace ConversionEngine
{

namespace
{

template <typename Number> QString shortest(Number value)
{
    // Non-finite values get fixed spellings before any formatting happens.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    // Plain digits between 1e-4 and 2^53, an exponent outside.
    const Number magnitude = std::fabs(value);
    // Zero counts as plain, so it prints "0" and then gains ".0". 1e16 lies above 2^53 and prints
    // as "1e+16".
    const bool plain
        = magnitude == 0 || (magnitude >= Number(1e-4) && magnitude < Number(9007199254740992.0));
    char buffer[400];
    const auto result = plain
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
        : std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // Example: 25.0 prints as "25" in fixed form, so ".0" is appended. Exponent forms are never
    // given the suffix.
    if (plain && !out.contains(QLatin1Char('.')))
        out += QStringLiteral(".0");
    return out;
}

} // namespace

QString shortestText(double value)
{
    return shortest(value);
}

QString shortestText(float value)
{
    return shortest(value);
}

QString consoleDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

} // namespace ConversionEngine
