/*
 * Records the Qt log lines of one named category for as long as a LogCapture lives. The
 * constructor points a single static slot at itself and installs a static handler, which appends
 * matching lines under a mutex from whatever thread logs. FFmpegLines owns such a capture for its
 * category. For its own lifetime it raises FFmpeg's log level to warnings, then restores the level
 * it saved.
 */
#pragma once

extern "C" {
#include <libavutil/log.h>
}

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace enginetests
{

// Records the Qt log lines of one category while alive (any thread).
class LogCapture
{
public:
    struct Line {
        QtMsgType type;
        QString text;
    };

    explicit LogCapture(QString category)
        : category_(std::move(category))
    {
        // The slot is set before the handler goes in, so a line logged at once already finds this
        // capture; the slot holds one capture, the latest constructed.
        instance() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const
    {
        std::lock_guard lock(mutex_);
        // A copy is returned, so the caller reads it without the lock while other threads keep
        // logging.
        return lines_;
    }
    // How many lines of `type` read exactly `text`.
    int count(QtMsgType type, const QString& text) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const Line& line : lines_)
            n += line.type == type && line.text == text;
        return n;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    static LogCapture*& instance()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogCapture* self = instance();
        // Lines with no category are skipped, and the category must match the name exactly.
        if (self && context.category && self->category_ == QLatin1String(context.category)) {
            std::lock_guard lock(self->mutex_);
            self->lines_.push_back({ type, text });
        }
    }

    QString category_;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// FFmpeg's own lines, warnings included, while alive: the fixtures quiet
// FFmpeg down to its errors, so its level is raised to its warnings meanwhile.
class FFmpegLines
{
public:
    FFmpegLines()
        : level_(av_log_get_level())
    {
        av_log_set_level(AV_LOG_WARNING);
    }
    ~FFmpegLines() { av_log_set_level(level_); }
    FFmpegLines(const FFmpegLines&) = delete;
    FFmpegLines& operator=(const FFmpegLines&) = delete;

    QStringList lines() const
    {
        QStringList texts;
        for (const LogCapture::Line& line : capture_.lines())
            texts << line.text;
        return texts;
    }
    void clear() { capture_.clear(); }

private:
    LogCapture capture_ { QStringLiteral("quorvane.FFmpeg") };
    int level_;
};

} // namespace enginetests
