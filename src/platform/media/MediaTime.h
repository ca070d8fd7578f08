#pragma once

#include <QString>

#include <compare>
#include <cstdint>

namespace platform::media {

// A rational time: value / timescale seconds. An invalid time stands for "no
// time" (an unknown duration, a buffer without a timestamp).
struct MediaTime {
    int64_t value = 0;
    int32_t timescale = 0;
    bool valid = false;

    constexpr MediaTime() = default;
    constexpr MediaTime(int64_t v, int32_t scale) : value(v), timescale(scale), valid(scale > 0) {}

    static constexpr MediaTime invalid() { return MediaTime(); }
    static constexpr MediaTime zero() { return MediaTime(0, 1); }
    // Rounds to the nearest tick of `timescale`.
    static MediaTime fromSeconds(double seconds, int32_t timescale = 600);

    bool isValid() const { return valid; }
    double seconds() const;
    // The same time on another timescale, rounded to the nearest tick.
    MediaTime convertScale(int32_t newTimescale) const;

    MediaTime operator+(const MediaTime& other) const;
    MediaTime operator-(const MediaTime& other) const;
    MediaTime operator*(int64_t factor) const;

    // Exact comparison across timescales. Invalid times sort before valid ones
    // and equal each other.
    std::strong_ordering operator<=>(const MediaTime& other) const;
    bool operator==(const MediaTime& other) const;

    QString toString() const;
};

} // namespace platform::media
