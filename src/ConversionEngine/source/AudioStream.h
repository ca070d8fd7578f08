#pragma once

#include "platform/media/Asset.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace ConversionEngine
{

// One audio track of an inspected file.
struct AudioStream {
    QUuid id;
    int index = 0; // position among the file's audio tracks, from 0
    QString codec; // "MP3", "AAC", "ALAC", "PCM" or "Unknown"
    int sampleRate = 0;
    int channels = 0;
    int bitDepth = 0; // bits per channel; 0 for compressed formats
    std::optional<int64_t> bitrate; // rate × channels × depth; absent when the depth is 0

    // Describes `track` (a fresh id). Throws MediaFileError: invalidAudioTrack
    // without a format description, invalidAudioFormat without its audio facts.
    static AudioStream fromTrack(const platform::media::AssetTrack& track, int index);

    bool operator==(const AudioStream&) const = default;
};

std::size_t qHash(const AudioStream& stream, std::size_t seed = 0);

} // namespace ConversionEngine
