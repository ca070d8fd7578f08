/*
 * Builds the description of one audio track from the first format description it carries, and
 * hashes that description for Qt containers. fromTrack throws a MediaFileError before filling
 * anything when the facts it needs are missing.
 */
#include "ConversionEngine/source/AudioStream.h"

#include "ConversionEngine/Hashing.h"
#include "ConversionEngine/errors/MediaFileError.h"
#include "ConversionEngine/source/StreamCodecName.h"

namespace ConversionEngine
{

AudioStream AudioStream::fromTrack(const platform::media::AssetTrack& track, int index)
{
    if (track.formatDescriptions.empty())
        throw MediaFileError(MediaFileError::Kind::invalidAudioTrack);
    const platform::media::FormatDescription& description = track.formatDescriptions.front();
    if (!description.audio)
        throw MediaFileError(MediaFileError::Kind::invalidAudioFormat);
    const platform::media::AudioStreamDescription& audio = *description.audio;

    AudioStream stream;
    stream.id = QUuid::createUuid();
    stream.index = index;
    stream.codec = streamCodecName(description.mediaSubtype, track.kind);
    // A fractional rate such as 44100.5 is truncated to 44100.
    stream.sampleRate = int(audio.sampleRate);
    stream.channels = audio.channelsPerFrame;
    stream.bitDepth = audio.bitsPerChannel;
    // Only audio with a bit depth gets a computed bit rate: 44100 × 2 × 16 = 1,411,200 bit/s.
    if (stream.bitDepth != 0)
        stream.bitrate
            = int64_t(audio.sampleRate * double(stream.channels) * double(stream.bitDepth));
    return stream;
}

std::size_t qHash(const AudioStream& stream, std::size_t seed)
{
    // Hashes a subset of fields; streams equal under operator== still hash equally.
    std::size_t hash = qHash(stream.id, seed);
    hash = detail::combineHash(hash, std::size_t(stream.index));
    hash = detail::combineHash(hash, qHash(stream.codec));
    hash = detail::combineHash(hash, std::size_t(stream.sampleRate));
    return detail::combineHash(hash, std::size_t(stream.channels));
}

} // namespace ConversionEngine
