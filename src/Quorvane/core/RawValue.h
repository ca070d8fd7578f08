#pragma once

#include <QString>

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

namespace Quorvane
{

// The raw values of an enumeration: every case in declaration order with its
// raw value (text as UTF-8, or a whole number). Each enumeration with raw
// values specialises this with a constexpr `entries` array.
template <typename E> struct RawValueTable;

// An enumeration that has a raw-value table.
template <typename E>
concept HasRawValues = requires
{
    RawValueTable<E>::entries;
};

namespace detail
{
template <typename E>
using TableRaw =
    typename std::remove_cvref_t<decltype(RawValueTable<E>::entries)>::value_type::second_type;

template <typename E> inline constexpr bool isTextRaw = std::is_same_v<TableRaw<E>, const char*>;
} // namespace detail

// The type a raw value is handed over in: QString for text, int for numbers.
template <typename E> using RawValueOf = std::conditional_t<detail::isTextRaw<E>, QString, int>;

template <HasRawValues E> RawValueOf<E> rawValue(E value)
{
    for (const auto& [c, raw] : RawValueTable<E>::entries) {
        if (c == value) {
            if constexpr (detail::isTextRaw<E>)
                return QString::fromUtf8(raw);
            else
                return raw;
        }
    }
    return RawValueOf<E> {}; // unreachable: every case is in its table
}

// Builds a value from its raw value by exact, case-sensitive comparison with
// the table (numbers by exact equality). No match gives no value.
template <HasRawValues E> std::optional<E> fromRawValue(const RawValueOf<E>& raw)
{
    for (const auto& [c, r] : RawValueTable<E>::entries) {
        if constexpr (detail::isTextRaw<E>) {
            if (raw == QString::fromUtf8(r))
                return c;
        } else if (raw == r) {
            return c;
        }
    }
    return std::nullopt;
}

// Every case in declaration order.
template <HasRawValues E> constexpr auto allCases()
{
    constexpr auto& entries = RawValueTable<E>::entries;
    std::array<E, entries.size()> cases {};
    for (std::size_t i = 0; i < entries.size(); ++i)
        cases[i] = entries[i].first;
    return cases;
}

} // namespace Quorvane
