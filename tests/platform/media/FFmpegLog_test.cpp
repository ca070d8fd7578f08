/*
 * Checks that installFFmpegLogHandler routes the library's log output into Qt logging. Only
 * warnings and errors pass, each as one whole line, under the media log category. A capturing Qt
 * handler records every message while the test logs a mix of levels. The previous handler and log
 * level are restored before the checks.
 */
#include "platform/media/FFmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

namespace
{

struct Logged {
    QtMsgType type;
    QString category;
    QString text;
};

QMutex loggedMutex;
QList<Logged> logged;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The mutex guards the list, because log messages may arrive from other threads.
    QMutexLocker lock(&loggedMutex);
    logged.append({ type, QString::fromLatin1(context.category), text });
}

// FFmpeg's messages reach our log category, warnings and errors only, whole
// lines even when FFmpeg sends them in pieces.
TEST(FFmpegLog, WarningsAndErrorsGoToTheCategoryAndQuieterLinesAreDropped)
{
    platform::media::installFFmpegLogHandler();
    const int level = av_log_get_level();
    // INFO is enabled so that the informational line is emitted and has to be dropped by the
    // handler.
    av_log_set_level(AV_LOG_INFO);
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    av_log(nullptr, AV_LOG_INFO, "Qavg: 1234.5\n");
    // The warning arrives in two calls, with the newline only in the second. The handler must join
    // the pieces into one message.
    av_log(nullptr, AV_LOG_WARNING, "Warning, extension ");
    av_log(nullptr, AV_LOG_WARNING, "is not .m4a\n");
    av_log(nullptr, AV_LOG_ERROR, "Invalid data found\n");

    qInstallMessageHandler(previous);
    av_log_set_level(level);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0].type, QtWarningMsg);
    EXPECT_EQ(logged[0].category, QStringLiteral("quorvane.FFmpeg"));
    EXPECT_EQ(logged[0].text, QStringLiteral("Warning, extension is not .m4a"));
    EXPECT_EQ(logged[1].type, QtCriticalMsg);
    EXPECT_EQ(logged[1].text, QStringLiteral("Invalid data found"));
}

} // namespace
