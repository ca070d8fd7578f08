/*
 * Routes FFmpeg's log callback into Qt logging. The callback is installed once. While a capture is
 * active on the thread, it stores error lines in the innermost FFmpegLogCapture; otherwise it
 * joins message pieces into whole lines and logs warnings and errors under lcFFmpeg. Captures form
 * a per-thread stack through outer_, which each destructor restores, so they must end in reverse
 * order of creation.
 */
#include "platform/media/FFmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QString>

#include <cstdarg>
#include <mutex>

Q_LOGGING_CATEGORY(lcFFmpeg, "quorvane.FFmpeg", QtWarningMsg)

namespace platform::media
{

namespace
{

// FFmpeg may send one line in pieces; each thread gathers its own until the
// newline.
thread_local QByteArray pendingLine;
thread_local int pendingLevel = AV_LOG_QUIET;
// Tells av_log_format_line2 whether the next piece starts a line and so gets its context prefix;
// the function updates it, and its value carries across calls on the same thread.
thread_local int printPrefix = 1;
thread_local QStringList* capturedErrors = nullptr; // the innermost FFmpegLogCapture's

void forward(void* context, int level, const char* format, va_list arguments)
{
    if (capturedErrors) {
        if (level > AV_LOG_ERROR)
            return;
        // Without the context the line has no "[muxer @ 0x…]" prefix.
        char line[1024];
        int prefix = 0;
        av_log_format_line2(nullptr, level, format, arguments, line, sizeof line, &prefix);
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            capturedErrors->append(text);
        return;
    }
    if (level > AV_LOG_WARNING || level > av_log_get_level())
        return;
    char piece[1024];
    av_log_format_line2(context, level, format, arguments, piece, sizeof piece, &printPrefix);
    pendingLine += piece;
    // A joined line is logged at the most severe level of its pieces; lower FFmpeg levels are more
    // severe.
    pendingLevel = pendingLevel == AV_LOG_QUIET ? level : std::min(pendingLevel, level);
    if (!pendingLine.endsWith('\n'))
        return;
    pendingLine.chop(1);
    const QString line = QString::fromUtf8(pendingLine);
    if (pendingLevel <= AV_LOG_ERROR)
        qCCritical(lcFFmpeg).noquote() << line;
    else
        qCWarning(lcFFmpeg).noquote() << line;
    pendingLine.clear();
    pendingLevel = AV_LOG_QUIET;
}

} // namespace

FFmpegLogCapture::FFmpegLogCapture()
    : outer_(capturedErrors)
{
    installFFmpegLogHandler();
    capturedErrors = &errors_;
}

FFmpegLogCapture::~FFmpegLogCapture()
{
    capturedErrors = outer_;
}

void installFFmpegLogHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(&forward); });
}

} // namespace platform::media
