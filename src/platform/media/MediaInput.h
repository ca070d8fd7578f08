#pragma once

#include "platform/media/FFmpegPtr.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace platform::media
{

// An opened and probed input file: the demuxer, and the stream durations the
// file's header declared before FFmpeg filled gaps with estimates.
struct MediaInput {
    InputContextPtr context;
    std::vector<int64_t> declaredDurations; // per stream, in its time base; AV_NOPTS_VALUE if none

    // The file's start time in `stream`'s time base (0 when it has none).
    int64_t startOffset(const AVStream* stream) const;
};

// Opens and probes `path`. Throws MediaException: a missing or unreadable
// file with its system error; a named pipe, device or socket at once,
// without opening it (POSIX domain, EINVAL, naming the file); an empty file,
// anything FFmpeg cannot make sense of, or a file without a usable audio or
// video track, as fileFormatNotRecognized.
MediaInput openMediaInput(const QString& path);

// Whether `path` (followed through links) is a named pipe, device or socket:
// what openMediaInput() refuses without opening.
bool isSpecialFile(const QString& path);

// Opens `path` again, as `formatName`'s demuxer (FFmpeg's name, as Asset
// gives it), for reading the PCM stream `streamIndex` of a file probed
// before: the header states all a PCM decoder needs, so neither the format
// nor the streams are probed again (the stream probe decodes the file's
// start, and a reader of a short segment would pay for it as much as for its
// reading), and a WAV file is read in packets of 32 KiB rather than 4 KiB.
// Probes as openMediaInput() does where the header leaves that stream's
// basics open. Throws as openMediaInput().
MediaInput reopenPcmMediaInput(const QString& path, const QString& formatName, int streamIndex);

// True for an audio or video stream that carries media (not a cover picture)
// with the basic facts a decoder needs.
bool isUsableMediaStream(const AVStream* stream);

} // namespace platform::media
