#pragma once

#include <QLoggingCategory>
#include <QStringList>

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

// While one lives, FFmpeg's messages on this thread are not logged and its
// errors are kept here: for a trial whose failure is an answer, not a fault,
// and whose reason belongs in that answer. Captures nest; the innermost wins.
class FFmpegLogCapture
{
public:
    FFmpegLogCapture();
    ~FFmpegLogCapture();
    FFmpegLogCapture(const FFmpegLogCapture&) = delete;
    FFmpegLogCapture& operator=(const FFmpegLogCapture&) = delete;

    // The error lines caught so far, without FFmpeg's "[muxer @ 0x…]" prefix.
    const QStringList& errors() const { return errors_; }

private:
    QStringList* outer_;
    QStringList errors_;
};

} // namespace platform::media
