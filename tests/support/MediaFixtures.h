#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// Test media made on the spot with FFmpeg's own encoders and muxers, without
// going through the program's media layer, so that a fault in that layer
// cannot hide itself in its own fixtures. Every generator writes a small file
// (well under a second of work) and throws std::runtime_error when FFmpeg
// refuses something.
namespace testsupport
{

// Container tags to write (MediaProbe.h reads them back as testsupport::Tags).
using FixtureTags = std::map<std::string, std::string>;

enum class AudioContainer {
    Wav, // PCM, little-endian
    Aiff, // PCM, big-endian
    Caf, // PCM, little-endian
    M4a, // AAC (or ALAC with `alac`)
    Flac, // FLAC
    Mp3, // MPEG-1 Layer III (LAME), with the Xing/Info frame that declares its length
    Ac3, // raw AC-3 (Dolby Digital), as films' soundtracks are
    Ogg, // Vorbis
};

enum class Signal {
    Sine, // `frequency` Hz at `amplitude`, the same in every channel
    Noise, // deterministic white noise at `amplitude` peak
    Silence, // digital zero
    // Speech-like: voiced syllables (a gliding 100-160 Hz voice through three
    // formants), a hiss after each, and pauses between them; `amplitude` is
    // the voiced peak.
    Speech,
};

struct AudioFixtureOptions {
    AudioContainer container = AudioContainer::Wav;
    int sampleRate = 48000;
    int channels = 2;
    int bitDepth = 16; // PCM: 16, 24, or 32 (32 means float); FLAC: 16 or 24; ignored for AAC
    double durationSeconds = 0.5;
    Signal signal = Signal::Sine;
    double frequency = 440.0;
    double amplitude = 0.5; // linear peak, 1.0 = full scale
    // Each channel its own signal: channel c's sine at frequency × (c + 1),
    // its own noise. Otherwise every channel carries the same.
    bool distinctChannels = false;
    uint64_t channelLayoutMask = 0; // AV_CH_* bits; 0: FFmpeg's usual layout for `channels`
    int onlyChannel = -1; // from 0: the signal in this channel alone, the others silent
    bool alac = false; // M4a only: Apple Lossless instead of AAC
    int aacBitRate = 128000; // AAC, MP3 and AC-3
    FixtureTags tags; // container tags, FFmpeg keys ("title", "artist", ...)
    bool coverPicture = false; // M4a and Flac: a small attached PNG picture
    bool fastStart = false; // M4a: movie header before the media data
    bool mp3LengthHeader = true; // Mp3: the Xing/Info frame; false leaves the length unsaid
    // One sample of this value in every channel half-way through, in place of
    // the signal's; float sound keeps it as it is, other formats clip it.
    std::optional<double> spike;
};

enum class VideoContainer {
    Mp4,
    Mov,
    MpegTs, // starts at a non-zero time, as broadcast captures do
    M2ts, // MpegTs in 192-byte packets, as camcorders write it
    Asf, // Windows Media's container (.wmv), here with MPEG-4 part 2 or H.264 and AAC
    Matroska, // with AAC sound
    WebM, // takes Vp8 and gives the sound as Opus
    Avi, // with 16-bit PCM sound
};

enum class VideoCodec {
    H264, // libx264
    Hevc, // libx265; tagged 'hev1' in MP4/MOV unless `codecTag` says otherwise
    Mpeg4, // FFmpeg's MPEG-4 part 2 encoder ('mp4v')
    ProRes, // prores_ks, 4:2:2
    Vp8, // libvpx
};

enum class FixtureFieldOrder {
    Unknown, // the container says nothing
    Progressive, // the container says progressive
    TopFirst, // interlaced, top field first
    BottomFirst, // interlaced, bottom field first
};

struct VideoFixtureOptions {
    VideoContainer container = VideoContainer::Mp4;
    VideoCodec codec = VideoCodec::H264;
    std::string codecTag; // four characters, e.g. "hvc1"; empty keeps the muxer's choice
    int width = 160;
    int height = 120;
    int frameRateNumerator = 25;
    int frameRateDenominator = 1;
    double durationSeconds = 0.4;
    bool withAudio = false; // AAC sine tone for the same duration
    std::optional<double> audioDurationSeconds; // the tone's own length, when not the picture's
    bool pcmAudio = false; // MOV: the tone as 16-bit PCM
    bool floatAudio = false; // Mov: the tone as 32-bit float PCM instead of AAC
    std::optional<double> audioSpike; // as AudioFixtureOptions::spike
    int audioSampleRate = 48000;
    int audioChannels = 2;
    std::optional<double> rotationDegrees; // display matrix, clockwise degrees
    FixtureFieldOrder fieldOrder = FixtureFieldOrder::Unknown;
    int bFrames = 2; // H.264 only; exercises reordered timestamps
    double startSeconds = 0.0; // extra offset of every timestamp (MpegTs adds its own mux delay)
    FixtureTags tags; // container tags; MOV/MP4 also keep reverse-DNS keys
    bool fastStart = false; // MOV/MP4: movie header before the media data
    // HEVC only: HDR10, 10-bit 4:2:0 tagged BT.2020 and PQ, with the mastering
    // display (kFixtureMasteringDisplay) and light levels 1000/400 in its SEI.
    bool hdr10 = false;
};

// The mastering display an hdr10 fixture states, in x265's form.
inline constexpr const char* kFixtureMasteringDisplay
    = "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)";

// Write the file and return its path. The extension of `path` is not looked at.
QString makeAudioFile(const QString& path, const AudioFixtureOptions& options = {});
QString makeVideoFile(const QString& path, const VideoFixtureOptions& options = {});

// A WAV header announcing a codec FFmpeg does not know (format tag 0x7777),
// followed by a second of bytes.
QString makeUnknownCodecWav(const QString& path);

// Cut the file to `keepBytes` bytes, or to a fraction of its size.
void truncateFile(const QString& path, int64_t keepBytes);
void truncateFileToFraction(const QString& path, double fraction);
// Cut a WAV, or a MOV/MP4 whose movie header comes first, where its media
// data begins: the header states the media, and none of it is there.
void truncateBeforeMediaData(const QString& path);

// Write into a WAV, AIFF or CAF file the sizes a recorder or a pipe leaves
// open, not knowing them yet: the sample data's `dataSize` (0, or all ones)
// and, when given, the outer RIFF or FORM chunk's.
void leaveDataSizeOpen(
    const QString& path, uint64_t dataSize, std::optional<uint64_t> outerSize = std::nullopt);

// `size` pseudo-random bytes from `seed`.
QString writeRandomBytes(const QString& path, int64_t size, uint32_t seed = 1);
QString writeTextFile(const QString& path, const QByteArray& text);

// Set or clear the "enabled" flag in the track header of the `trackNumber`th
// track (from 0, in file order) of a MOV/MP4 file.
void setQuickTimeTrackEnabled(const QString& path, int trackNumber, bool enabled);

} // namespace testsupport
