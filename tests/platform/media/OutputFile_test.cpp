// A writer's output reaches its name only with its data on disk, and the
// name itself is flushed with its folder.

#include "platform/media/OutputFile.h"

#include "platform/media/MediaError.h"

#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using platform::media::MediaException;
using platform::media::OutputFile;

namespace
{

using testsupport::s;

// The calls that make a file durable or give it a name, in order.
QStringList publishingSteps(const testsupport::RecordingFileSystemCalls& calls)
{
    QStringList steps;
    for (const QString& text : calls.texts())
        if (text.startsWith(s("flush")) || text.startsWith(s("rename"))
            || text.startsWith(s("link")))
            steps << text;
    return steps;
}

void write(OutputFile& file, const QByteArray& data)
{
    avio_write(file.io(), reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<int>(data.size()));
}

} // namespace

TEST(OutputFile, FlushesTheDataBeforeTheRenameAndTheFolderAfterIt)
{
    testsupport::TempDir dir;
    testsupport::RecordingFileSystemCalls calls;
    const QString folder = QFileInfo(dir.path()).fileName();
    struct Case {
        const char* name;
        bool folderFlushed; // a hidden name is renamed again, and flushed then
    };
    for (const Case& c :
        { Case { "song.wav", true }, Case { ".song_converting_0123ABCD.wav", false } }) {
        SCOPED_TRACE(c.name);
        calls.clear();
        OutputFile file(dir.file(s(c.name)));
        const QString part = QFileInfo(file.temporaryPath()).fileName();
        write(file, QByteArray(100000, 'x'));
        file.close();

        QStringList expected { s("flushFile ") + part,
            s("renameNoReplace ") + part + QLatin1Char(' ') + s(c.name) };
        if (c.folderFlushed)
            expected << s("flushFolder ") + folder;
        EXPECT_EQ(publishingSteps(calls), expected);
        EXPECT_EQ(QFileInfo(dir.file(s(c.name))).size(), 100000);
    }
}

TEST(OutputFile, DataThatCannotReachTheDiskNeverGetsTheName)
{
    testsupport::TempDir dir;
    testsupport::RecordingFileSystemCalls calls;
    calls.failing[s("flushFile")] = EIO;
    OutputFile file(dir.file(s("song.wav")));
    write(file, QByteArray(1000, 'x'));
    try {
        file.close();
        FAIL() << "closed without its data on disk";
    } catch (const MediaException& error) {
        EXPECT_EQ(error.error().path, dir.file(s("song.wav")));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(publishingSteps(calls).join(s(",")).contains(s("rename")));
}

// A FUSE loopback: no no-replace rename, and link() answers ENOSYS. The
// output still takes its name, and still never over a file that took it.
TEST(OutputFile, PublishesOnADriveWithoutLinksOrTheNoReplaceRename)
{
    testsupport::TempDir dir;
    testsupport::RecordingFileSystemCalls calls;
    calls.failing[s("renameNoReplace")] = EINVAL;
    calls.failing[s("link")] = ENOSYS;

    OutputFile file(dir.file(s("song.wav")));
    write(file, QByteArray(1000, 'x'));
    file.close();
    EXPECT_EQ(QFileInfo(dir.file(s("song.wav"))).size(), 1000);

    OutputFile late(dir.file(s("late.wav")));
    write(late, QByteArray(10, 'y'));
    QFile taken(dir.file(s("late.wav")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("someone else's");
    taken.close();
    EXPECT_THROW(late.close(), MediaException);
    EXPECT_EQ(QFileInfo(dir.file(s("late.wav"))).size(), 14);
}
