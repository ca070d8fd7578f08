#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Quorvane
{

// The raw values of an application enumeration: every case in declaration
// order with its raw value (text as UTF-8, or a whole number). Each enumeration
// with raw values specialises this with a constexpr `entries` array; lookups
// go through the engine's raw-value functions, so both layers follow one rule.
template <typename E> struct RawValueTable;

template <typename E>
concept HasRawValues = requires
{
    RawValueTable<E>::entries;
};

} // namespace Quorvane

namespace ConversionEngine
{

// Presents an application table in the engine's form.
template <typename E>
requires Quorvane::HasRawValues<E>
struct RawValues<E> {
    static constexpr auto table = [] {
        constexpr auto& entries = Quorvane::RawValueTable<E>::entries;
        using Given = typename std::remove_cvref_t<decltype(entries)>::value_type::second_type;
        using Raw = std::conditional_t<std::is_same_v<Given, const char*>, std::string_view, int>;
        std::array<RawEntry<E, Raw>, entries.size()> converted {};
        for (std::size_t i = 0; i < entries.size(); ++i)
            converted[i] = RawEntry<E, Raw> { entries[i].first, Raw(entries[i].second) };
        return converted;
    }();
};

} // namespace ConversionEngine

namespace Quorvane
{

// The type a raw value is handed over in: QString for text, int for numbers.
template <typename E> using RawValueOf = ConversionEngine::RawType<E>;

using ConversionEngine::allCases;
using ConversionEngine::fromRawValue;
using ConversionEngine::rawValue;

} // namespace Quorvane
