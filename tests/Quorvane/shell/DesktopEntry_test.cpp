/*
 * Reads the desktop entry file at the build-time path `QUORVANE_DESKTOP_ENTRY_PATH` and parses its
 * key=value lines into a hash. It then checks the launch command, icon and category. It also
 * checks that each listed file extension is accepted by `ContentView` and has its shared-MIME type
 * in the entry's MimeType list.
 */
#include "Quorvane/mainwindow/ContentView.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

using namespace Quorvane;

namespace
{

QHash<QString, QString> desktopEntry()
{
    QHash<QString, QString> entry;
    QFile file(QStringLiteral(QUORVANE_DESKTOP_ENTRY_PATH));
    // EXPECT rather than ASSERT lets the test go on if opening fails. The empty read then splits
    // into one empty line, so `first()` still has an element.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    for (const QString& line : lines) {
        // Only the first '=' splits, so a value may itself contain '='. `equals > 0` skips lines
        // with no '=' (-1), such as the header, and lines starting with '='. A repeated key keeps
        // its last value, because `QHash::insert` replaces.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entry.insert(line.left(equals), line.mid(equals + 1));
    }
    return entry;
}

} // namespace

// The file manager offers the program for every file the window accepts.
TEST(DesktopEntry, OpensEveryAcceptedKindOfFile)
{
    const QHash<QString, QString> entry = desktopEntry();
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("quorvane %F"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("quorvane"));
    EXPECT_EQ(entry.value(QStringLiteral("Categories")), QStringLiteral("AudioVideo;"));
    // SkipEmptyParts keeps a trailing ';' from adding an empty type.
    const QStringList mimeTypes
        = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);

    // The shared MIME database's type for each accepted extension; "alac" and
    // "prores" have none of their own.
    const QHash<QString, QString> typeOf {
        { "mp3", "audio/mpeg" },
        { "m4a", "audio/mp4" },
        { "aac", "audio/aac" },
        { "wav", "audio/x-wav" },
        { "aiff", "audio/x-aiff" },
        { "aif", "audio/x-aiff" },
        { "flac", "audio/flac" },
        { "ogg", "audio/ogg" },
        { "wma", "audio/x-ms-wma" },
        { "ac3", "audio/ac3" },
        { "dts", "audio/vnd.dts" },
        { "caf", "audio/x-caf" },
        { "mp4", "video/mp4" },
        { "m4v", "video/mp4" },
        { "mov", "video/quicktime" },
        { "avi", "video/x-msvideo" },
        { "mkv", "video/x-matroska" },
        { "wmv", "video/x-ms-wmv" },
        { "flv", "video/x-flv" },
        { "webm", "video/webm" },
        { "3gp", "video/3gpp" },
        { "3g2", "video/3gpp2" },
        { "mts", "video/mp2t" },
        { "m2ts", "video/mp2t" },
        { "ts", "video/mp2t" },
        { "mxf", "application/mxf" },
    };
    // Several extensions share one type (mts, m2ts and ts all map to video/mp2t), so a single
    // listed type covers all of them. The dummy path "/x/f." plus the extension tests only the
    // suffix.
    for (auto it = typeOf.cbegin(); it != typeOf.cend(); ++it) {
        EXPECT_TRUE(ContentView::isSupportedMediaFile(QStringLiteral("/x/f.") + it.key()))
            << it.key().toStdString();
        EXPECT_TRUE(mimeTypes.contains(it.value())) << it.value().toStdString();
    }
}
