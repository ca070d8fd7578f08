#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>

namespace ConversionEngine
{

// The level processing asked for an audio output: none, a peak target in dBFS,
// or an integrated-loudness target in LUFS.
class AudioLevelTarget
{
public:
    enum class Kind { none, dbFS, integratedLUFS };

    constexpr AudioLevelTarget() = default;
    static constexpr AudioLevelTarget none() { return {}; }
    static constexpr AudioLevelTarget dbFS(float level) { return { Kind::dbFS, level }; }
    static constexpr AudioLevelTarget integratedLUFS(float loudness)
    {
        return { Kind::integratedLUFS, loudness };
    }

    constexpr Kind kind() const { return kind_; }
    // The dBFS or LUFS figure; 0 for none.
    constexpr float value() const { return value_; }

    // Same case and equal figures (floating-point equality).
    constexpr bool operator==(const AudioLevelTarget& other) const
    {
        return kind_ == other.kind_ && value_ == other.value_;
    }

    // Consistent with ==: +0 and -0 hash alike.
    std::size_t hash() const;

private:
    constexpr AudioLevelTarget(Kind kind, float value)
        : kind_(kind)
        , value_(value)
    {
    }

    Kind kind_ = Kind::none;
    float value_ = 0.0f;
};

inline size_t qHash(const AudioLevelTarget& target, size_t seed = 0)
{
    return target.hash() ^ seed;
}

} // namespace ConversionEngine

template <> struct std::hash<ConversionEngine::AudioLevelTarget> {
    std::size_t operator()(const ConversionEngine::AudioLevelTarget& target) const
    {
        return target.hash();
    }
};
