#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFFmpeg) // "quorvane.FFmpeg"

namespace platform::media
{

// FFmpeg's own messages ("Qavg: …" from the AAC encoder, a muxer's warning
// about an extension) would otherwise go straight to stderr between the
// program's console lines. Once installed, its warnings go to the
// "quorvane.FFmpeg" category as warnings, its errors as critical messages,
// and everything quieter is dropped (as is anything above av_log_get_level(),
// so a caller can still silence FFmpeg further). Installed by the media layer
// itself before it first uses FFmpeg; calling it again does nothing.
void installFFmpegLogHandler();

} // namespace platform::media
