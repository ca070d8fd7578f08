/*
 * Tests setCreationDate and creationDate against real files on Linux. Setting a date writes the
 * file's access and modification times and, where the file system accepts user extended
 * attributes, stores the date as UTC ISO text under creationDateAttribute. Reading returns that
 * attribute, or the file's birth time, or its modification time when the attribute is missing or
 * cannot be read. The helpers read stat, statx and the attribute directly to check those results.
 * A FileTimes substitute fakes a drive that does not keep the times it is given, and failures
 * carry errno and a readable reason.
 */
#include "platform/foundation/FileDates.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <vector>

using namespace platform::foundation;

namespace
{

// A failure to open is only reported through EXPECT; the path is returned either way, so callers
// continue.
QString makeFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("content");
    return path;
}

// Whether the file system under `folder` takes user attributes: try it.
bool takesUserAttributes(const QString& folder)
{
    // The probe writes a real attribute, because support depends on the file system mounted under
    // the folder.
    const QString probe = makeFile(folder + QStringLiteral("/attribute-probe"));
    const bool ok = ::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return ok;
}

QByteArray attributeText(const QString& path)
{
    char text[128];
    // If getxattr fails, for example because the attribute is missing or longer than the 128-byte
    // buffer, the result is an empty array.
    const ssize_t size
        = ::getxattr(QFile::encodeName(path).constData(), creationDateAttribute, text, sizeof text);
    return size < 0 ? QByteArray() : QByteArray(text, static_cast<qsizetype>(size));
}

qint64 modificationMSecs(const QString& path)
{
    struct stat info {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Seconds and nanoseconds are combined into milliseconds, the precision the expected dates
    // use.
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

qint64 accessMSecs(const QString& path)
{
    struct stat info {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return qint64(info.st_atim.tv_sec) * 1000 + info.st_atim.tv_nsec / 1000000;
}

// What creationDate falls back to without the attribute: birth time where kept.
QDateTime birthOrModificationTime(const QString& path)
{
    struct statx info {
    };
    // statx is asked for both birth and modification time, because not every file system keeps a
    // birth time.
    EXPECT_EQ(
        ::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &info),
        0);
    // Birth time is used only when the kernel marks it present in stx_mask; otherwise the
    // modification time is.
    const auto& time = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(time.tv_sec * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

void expectSetAndReadBack(const QString& folder)
{
    // Support is probed once per folder, and it decides which reading path each case below checks.
    const bool attributes = takesUserAttributes(folder);
    const std::vector<std::pair<QDateTime, QByteArray>> cases {
        { QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), Qt::UTC),
            "2024-05-01T12:34:56.789Z" },
        { QDateTime(QDate(2024, 1, 31), QTime(11, 0), Qt::OffsetFromUTC, 3600),
            "2024-01-31T10:00:00.000Z" },
        { QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 500), Qt::UTC),
            "1969-07-20T20:17:40.500Z" },
    };
    // The cases cover a date with milliseconds, one at +01:00 (11:00 there is stored as 10:00Z),
    // and one before 1970, which gives negative milliseconds.
    for (const auto& [date, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The space and the non-ASCII letter in the name check that the path is encoded correctly
        // for the system calls.
        const QString path = makeFile(folder + QStringLiteral("/clip ü.mov"));

        const FileDateResult result = setCreationDate(path, date);

        ASSERT_TRUE(result) << result.errorDescription.toStdString();
        // Both file times must equal the date to the millisecond, including the negative value for
        // the 1969 case.
        EXPECT_EQ(modificationMSecs(path), date.toMSecsSinceEpoch());
        EXPECT_EQ(accessMSecs(path), date.toMSecsSinceEpoch());
        if (attributes) {
            EXPECT_EQ(attributeText(path), text);
            EXPECT_EQ(creationDate(path), date);
        } else {
            // Without attributes, the date read back comes from the file's own times, not from the
            // date that was set.
            EXPECT_EQ(creationDate(path), birthOrModificationTime(path));
        }
        QFile::remove(path);
    }
}

} // namespace

TEST(FileDates, SetOnARealFileReadsBack)
{
    testsupport::TempDir dir;
    expectSetAndReadBack(dir.path());
}

TEST(FileDates, SetOnTmpfsSucceedsWithOrWithoutAttributes)
{
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        GTEST_SKIP() << "no /dev/shm";
    QTemporaryDir dir(QStringLiteral("/dev/shm/quorvane-test-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    expectSetAndReadBack(dir.path());
}

TEST(FileDates, WithoutAValidAttributeFallsBackToTheFilesOwnTimes)
{
    testsupport::TempDir dir;
    if (!takesUserAttributes(dir.path()))
        GTEST_SKIP() << "file system without user attributes";
    const QString path = makeFile(dir.file(QStringLiteral("clip.mov")));
    const QByteArray encoded = QFile::encodeName(path);
    struct timespec times[2] {};
    // UTIME_OMIT leaves the access time as it is; only the modification time is set, to a value
    // clearly different from the time the file was made.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = 978307200; // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, 0), 0);

    // No attribute has been written yet, so the fallback applies.
    EXPECT_EQ(creationDate(path), birthOrModificationTime(path)); // no attribute

    // Text that does not parse and an overlong value must both be ignored in favour of the
    // fallback time.
    for (const QByteArray& garbage : { QByteArray("yesterday"), QByteArray(100, 'x') }) {
        ASSERT_EQ(::setxattr(encoded.constData(), creationDateAttribute, garbage.constData(),
                      static_cast<size_t>(garbage.size()), 0),
            0);
        EXPECT_EQ(creationDate(path), birthOrModificationTime(path)) << garbage.toStdString();
    }
}

TEST(FileDates, FailuresAreReportedWithTheReason)
{
    testsupport::TempDir dir;
    const QString missing = dir.file(QStringLiteral("missing.mov"));
    const QDateTime date(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

    // Setting a date on a missing file must fail with ENOENT, and the description must name both
    // the path and the system's error text.
    const FileDateResult result = setCreationDate(missing, date);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.errorCode, ENOENT);
    EXPECT_TRUE(result.errorDescription.contains(missing));
    EXPECT_TRUE(result.errorDescription.contains(QStringLiteral("No such file or directory")))
        << result.errorDescription.toStdString();
    // A failed set must not create the file.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(creationDate(missing));

    const QString path = makeFile(dir.file(QStringLiteral("clip.mov")));
    const qint64 before = modificationMSecs(path);
    // An invalid date is rejected before the file is touched, so its modification time stays as it
    // was.
    EXPECT_FALSE(setCreationDate(path, QDateTime()));
    EXPECT_EQ(modificationMSecs(path), before);
}

namespace
{

// A drive that answers every call and keeps what it likes: the times it was
// given are recorded, the modification time it reads back is `keeps`, or the
// real one when that is empty.
class DriveThatKeepsItsOwnTime final : public FileTimes
{
public:
    // With keeps empty, calls reach the real file; with a value set, nothing is written, and that
    // value is what the drive reports back.
    std::optional<struct timespec> keeps;
    // The member is mutable because setTimes is const, yet it records the times it was given.
    mutable std::vector<struct timespec> given;

    int setTimes(const QByteArray& path, const struct timespec times[2]) const override
    {
        given.assign(times, times + 2);
        return keeps ? 0 : FileTimes::setTimes(path, times);
    }
    std::optional<struct timespec> modificationTime(const QByteArray& path) const override
    {
        return keeps ? keeps : FileTimes::modificationTime(path);
    }
};

// Installs a FileTimes for the lifetime of this object and clears it with nullptr when destroyed.
struct FileTimesSubstitute {
    explicit FileTimesSubstitute(const FileTimes& times)
    {
        FileTimes::setCurrentForTesting(&times);
    }
    ~FileTimesSubstitute() { FileTimes::setCurrentForTesting(nullptr); }
};

} // namespace

TEST(FileDates, ADateTheDriveDoesNotKeepIsAFailure)
{
    testsupport::TempDir dir;
    const QString path = makeFile(dir.file(QStringLiteral("clip.mov")));
    DriveThatKeepsItsOwnTime drive;
    // The drive is declared before the substitute, so the substitute is destroyed first and clears
    // the pointer before the drive goes away.
    FileTimesSubstitute substitute(drive);
    const QDateTime date(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC);

    struct Case {
        const char* what;
        std::optional<struct timespec> keeps;
        bool ok;
    };
    // A time one second short of the date still counts as kept; a date that is replaced by another
    // time or clamped to an earlier one is a failure.
    const Case cases[] = {
        { "a drive that keeps the date", std::nullopt, true },
        { "FAT's two-second steps", timespec { date.toSecsSinceEpoch() - 1, 0 }, true },
        { "a drive that ignores it", timespec { 1700000000, 0 }, false },
        { "a drive that clamps it", timespec { 315532800, 0 }, false }, // 1980-01-01
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive.keeps = c.keeps;
        const FileDateResult result = setCreationDate(path, date);
        EXPECT_EQ(result.ok, c.ok) << result.errorDescription.toStdString();
        // Access and modification time both, neither left out.
        ASSERT_EQ(drive.given.size(), 2u);
        // Both times are given whole seconds, because the date has no milliseconds, and both equal
        // the date.
        for (const struct timespec& time : drive.given) {
            EXPECT_EQ(time.tv_sec, date.toSecsSinceEpoch());
            EXPECT_EQ(time.tv_nsec, 0);
        }
        if (!c.ok) {
            // The description starts with the path and includes the wanted date as ISO text
            // without milliseconds.
            EXPECT_TRUE(result.errorDescription.startsWith(
                QStringLiteral("The drive did not keep the date on “") + path))
                << result.errorDescription.toStdString();
            EXPECT_TRUE(result.errorDescription.contains(QStringLiteral("2024-05-01T12:34:56Z")))
                << result.errorDescription.toStdString();
        }
    }
}
