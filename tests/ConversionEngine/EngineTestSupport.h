#pragma once

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/settings/RawValue.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

// Readable failure messages for the engine's values.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ConversionEngine
{
inline void PrintTo(const ConversionError& error, std::ostream* os)
{
    *os << "ConversionError(" << static_cast<int>(error.errorCase()) << ", \""
        << error.errorDescription().toStdString() << "\")";
}
} // namespace ConversionEngine

namespace enginetest
{

template <typename R> std::string rawText(const R& raw)
{
    std::ostringstream out;
    if constexpr (std::is_same_v<R, QString>)
        out << '"' << raw.toStdString() << '"';
    else
        out << raw;
    return out.str();
}

// The published cases of E, in order, with their raw values: allCases lists
// exactly these, rawValue gives each raw value, and each raw value gives its case.
template <typename E>
void expectPublishedTable(const std::vector<std::pair<E, ConversionEngine::RawType<E>>>& table)
{
    const auto cases = ConversionEngine::allCases<E>();
    ASSERT_EQ(cases.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("raw value " + rawText(table[i].second));
        EXPECT_EQ(cases[i], table[i].first) << "position " << i;
        EXPECT_EQ(ConversionEngine::rawValue(table[i].first), table[i].second);
        EXPECT_EQ(ConversionEngine::fromRawValue<E>(table[i].second), table[i].first);
    }
}

// Raw values that must give no case: wrong letter case, blanks, other units.
template <typename E> void expectNoCase(const std::vector<ConversionEngine::RawType<E>>& nearMisses)
{
    for (const auto& raw : nearMisses) {
        SCOPED_TRACE("raw value " + rawText(raw));
        EXPECT_EQ(ConversionEngine::fromRawValue<E>(raw), std::nullopt);
    }
}

} // namespace enginetest
