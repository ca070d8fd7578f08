#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <functional>

namespace ConversionEngine
{

// A loudness target offered by name, or a custom LUFS figure.
class AudioLevelPreset
{
public:
    enum class Kind { ebur128, atsc, talkoverBed, spotify, youtube, custom };

    static constexpr AudioLevelPreset ebur128() { return AudioLevelPreset(Kind::ebur128); }
    static constexpr AudioLevelPreset atsc() { return AudioLevelPreset(Kind::atsc); }
    static constexpr AudioLevelPreset talkoverBed() { return AudioLevelPreset(Kind::talkoverBed); }
    static constexpr AudioLevelPreset spotify() { return AudioLevelPreset(Kind::spotify); }
    static constexpr AudioLevelPreset youtube() { return AudioLevelPreset(Kind::youtube); }
    static constexpr AudioLevelPreset custom(float lufs) { return AudioLevelPreset(lufs); }
    static constexpr AudioLevelPreset createCustom(float lufs) { return custom(lufs); }

    // The five named presets; custom is not among them.
    static constexpr std::array<AudioLevelPreset, 5> allCases()
    {
        return { ebur128(), atsc(), talkoverBed(), spotify(), youtube() };
    }

    constexpr Kind kind() const { return kind_; }
    float lufsValue() const;
    // "EBU R128 (-23 LUFS)", or "Custom (-23 LUFS)" with the value truncated toward zero.
    QString displayName() const;

    // By case; for custom also by value (so custom(-23) != ebur128).
    constexpr bool operator==(const AudioLevelPreset& other) const
    {
        return kind_ == other.kind_
            && (kind_ != Kind::custom || customValue_ == other.customValue_);
    }

    std::size_t hash() const;

private:
    constexpr explicit AudioLevelPreset(Kind kind)
        : kind_(kind)
    {
    }
    constexpr explicit AudioLevelPreset(float lufs)
        : kind_(Kind::custom)
        , customValue_(lufs)
    {
    }

    Kind kind_;
    float customValue_ = 0.0f;
};

inline size_t qHash(const AudioLevelPreset& preset, size_t seed = 0)
{
    return preset.hash() ^ seed;
}

} // namespace ConversionEngine

template <> struct std::hash<ConversionEngine::AudioLevelPreset> {
    std::size_t operator()(const ConversionEngine::AudioLevelPreset& preset) const
    {
        return preset.hash();
    }
};
