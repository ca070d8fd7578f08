#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ConversionEngine
{

// One case of an enumeration and the raw value that stands for it.
template <typename E, typename R> struct RawEntry {
    E value;
    R raw;
};

// Specialise for every enumeration with raw values:
//   template <> struct RawValues<X> { static constexpr std::array table{RawEntry<X, R>{...}, ...};
//   };
// The table lists the cases in their published order; R is std::string_view for text
// raw values, int or float for numeric ones.
template <typename E> struct RawValues;

namespace detail
{
inline QString publicRaw(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline int publicRaw(int number)
{
    return number;
}
inline float publicRaw(float number)
{
    return number;
}

// Exact comparison: case-sensitive, no trimming; numbers by plain equality.
inline bool rawMatches(const QString& given, std::string_view raw)
{
    return given == publicRaw(raw);
}
inline bool rawMatches(int given, int raw)
{
    return given == raw;
}
inline bool rawMatches(float given, float raw)
{
    return given == raw;
}
} // namespace detail

// The type in which callers see the raw value of E: QString, int or float.
template <typename E> using RawType = decltype(detail::publicRaw(RawValues<E>::table[0].raw));

template <typename E> RawType<E> rawValue(E value)
{
    for (const auto& entry : RawValues<E>::table) {
        if (entry.value == value)
            return detail::publicRaw(entry.raw);
    }
    return detail::publicRaw(RawValues<E>::table[0].raw); // unreachable for a valid case
}

// The case whose raw value equals `raw` exactly, or nothing.
template <typename E> std::optional<E> fromRawValue(const RawType<E>& raw)
{
    for (const auto& entry : RawValues<E>::table) {
        if (detail::rawMatches(raw, entry.raw))
            return entry.value;
    }
    return std::nullopt;
}

// Every case, in published order.
template <typename E> constexpr auto allCases()
{
    constexpr auto& table = RawValues<E>::table;
    std::array<E, table.size()> cases {};
    for (std::size_t i = 0; i < table.size(); ++i)
        cases[i] = table[i].value;
    return cases;
}

} // namespace ConversionEngine
