#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace platform::media
{

// Where the sample data of a WAV, AIFF or CAF file ends according to its own
// header (offset of the data chunk plus its declared size), that of an MP3
// file according to its Xing/Info or VBRI frame (the stream's byte count
// from its first frame), and where a Matroska (WebM) file ends according to
// the sizes of its top-level elements. FFmpeg trims a data size that runs
// past the end of the file to what is there, and reads a cut Matroska file
// to its end as if it ended there, so
// a truncated file would otherwise read as complete. Nothing for other
// formats, for headers that leave the size open (streamed files), or
// unreadable files.
std::optional<int64_t> declaredSampleDataEnd(const QString& path);

// Whether a WAV, AIFF or CAF file's header leaves the size of its sample
// data open (0, or all ones), as a recorder or a pipe writes it before the
// size is known: its data then runs to the end of the file.
bool leavesDataSizeOpen(const QString& path);

} // namespace platform::media
