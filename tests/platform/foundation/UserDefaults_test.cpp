/*
 * Exercises UserDefaults, a typed key-value store kept in an INI file, against a file in a
 * temporary folder. Values written through one store are read back by a second store on the same
 * path, showing that they pass through the file with their types, while getters give an empty
 * optional for a missing key or a value of another type. Further tests cover dictionaries stored
 * as CBOR, keys built from any file name, removal, unwritable and non-regular files, the
 * redirectable standard store, and writers on several threads.
 */
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <sys/stat.h>

using namespace platform::foundation;

namespace
{

class UserDefaultsTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    // The config folder does not exist yet, so the store's first write must create it.
    QString iniPath = dir.file(QStringLiteral("config/Quorvane/Quorvane.ini"));
    // Declared after iniPath because members are initialised in declaration order, and this one
    // reads it.
    UserDefaults defaults { iniPath };
};

// Carries milliseconds and the UTC spec, so a round trip checks both the precision and the time
// spec.
const QDateTime kMay1st(QDate(2024, 5, 1), QTime(12, 34, 56, 789), Qt::UTC);

} // namespace

TEST_F(UserDefaultsTest, ScalarsRoundTripAndAreSharedThroughTheFile)
{
    // Each text is something the INI format could treat specially: commas that might split into a
    // list, quotes with comment and section characters, an "@ByteArray(" prefix that looks like
    // encoded data, line breaks and a tab, padding, non-ASCII, "true" that could read as a bool,
    // and an empty string.
    const std::vector<QString> texts { QStringLiteral("plain"), QString(),
        QStringLiteral("a, b, c"), QStringLiteral("\"quoted\" ; # = [x]"),
        QStringLiteral("@ByteArray(not data)"), QStringLiteral("line one\nline two\ttab"),
        QStringLiteral("  padded  "), QStringLiteral("Grüße 日本 🎵"), QStringLiteral("true"),
        QStringLiteral("/home/user/Downloads") };
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(defaults.setString(QStringLiteral("text%1").arg(i), texts[i]));
    ASSERT_TRUE(defaults.setBool(QStringLiteral("yes"), true));
    ASSERT_TRUE(defaults.setBool(QStringLiteral("no"), false));
    // The smallest qint64 must come back with its sign and every digit.
    ASSERT_TRUE(defaults.setInt64(QStringLiteral("big"), std::numeric_limits<qint64>::min()));
    ASSERT_TRUE(defaults.setDouble(QStringLiteral("ratio"), 29.97002997002997));
    ASSERT_TRUE(
        defaults.setDouble(QStringLiteral("infinite"), std::numeric_limits<double>::infinity()));
    // Written with a +7200 s (two hour) offset but compared below with the UTC value and its
    // Qt::UTC spec, so a stored date is read back in UTC.
    ASSERT_TRUE(defaults.setDate(QStringLiteral("when"), kMay1st.toOffsetFromUtc(7200)));
    // The length 12 is given explicitly because the bytes start with a NUL; they also hold 0xff
    // and a newline.
    const QByteArray bytes("\0\x01\xff binary\n", 12);
    ASSERT_TRUE(defaults.setData(QStringLiteral("blob"), bytes));

    // A second store on the same file sees every value, with its type.
    const UserDefaults other(iniPath);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(other.string(QStringLiteral("text%1").arg(i)), texts[i]) << i;
    EXPECT_EQ(other.boolValue(QStringLiteral("yes")), true);
    EXPECT_EQ(other.boolValue(QStringLiteral("no")), false);
    EXPECT_EQ(other.int64Value(QStringLiteral("big")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(other.doubleValue(QStringLiteral("ratio")), 29.97002997002997);
    EXPECT_TRUE(std::isinf(other.doubleValue(QStringLiteral("infinite")).value_or(0)));
    EXPECT_EQ(other.date(QStringLiteral("when")), kMay1st);
    EXPECT_EQ(other.date(QStringLiteral("when"))->timeSpec(), Qt::UTC);
    EXPECT_EQ(other.data(QStringLiteral("blob")), bytes);
    EXPECT_TRUE(QFile::exists(iniPath));
}

TEST_F(UserDefaultsTest, GettersRefuseValuesOfAnotherType)
{
    defaults.setString(QStringLiteral("text"), QStringLiteral("2024"));
    defaults.setDate(QStringLiteral("date"), kMay1st);
    defaults.setData(QStringLiteral("data"), QByteArray("abc"));

    EXPECT_EQ(defaults.int64Value(QStringLiteral("text")), 2024); // numbers are kept as text
    // The text "2024" reads as a number, but not as a bool, a date or data.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.date(QStringLiteral("text")));
    EXPECT_FALSE(defaults.data(QStringLiteral("text")));
    // A date and data are kept as their own types, so neither reads as a string.
    EXPECT_FALSE(defaults.string(QStringLiteral("date")));
    EXPECT_FALSE(defaults.data(QStringLiteral("date")));
    EXPECT_FALSE(defaults.date(QStringLiteral("data")));
    EXPECT_FALSE(defaults.string(QStringLiteral("missing")));
    EXPECT_FALSE(defaults.object(QStringLiteral("missing")).isValid());
    // An invalid date is refused and nothing is written, as the contains check next shows.
    EXPECT_FALSE(defaults.setDate(QStringLiteral("bad"), QDateTime()));
    EXPECT_FALSE(defaults.contains(QStringLiteral("bad")));
}

TEST_F(UserDefaultsTest, DictionaryKeepsValueTypes)
{
    const QVariantMap nested { { QStringLiteral("inner"),
        QVariantList { 1, QStringLiteral("two"), 3.5 } } };
    const QVariantMap stored {
        { QStringLiteral("title"), QStringLiteral("Song, with commas") },
        { QStringLiteral("writeToFilename"), true },
        { QStringLiteral("year"), qint64(2024) },
        { QStringLiteral("count"), 7 },
        { QStringLiteral("gain"), 2.0 },
        { QStringLiteral("creationDate"), kMay1st },
        { QStringLiteral("cover"), QByteArray("\x89PNG", 4) },
        { QStringLiteral("nested"), nested },
    };
    ASSERT_TRUE(defaults.setDictionary(QStringLiteral("pendingMetadata_clip.mov"), stored));

    const std::optional<QVariantMap> read
        = UserDefaults(iniPath).dictionary(QStringLiteral("pendingMetadata_clip.mov"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), stored.size());
    EXPECT_EQ(read->value(QStringLiteral("title")).typeId(), QMetaType::QString);
    EXPECT_EQ(read->value(QStringLiteral("writeToFilename")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(read->value(QStringLiteral("writeToFilename")).toBool());
    // A qint64 stays LongLong in the dictionary, while the plain int 7 is only checked through its
    // value.
    EXPECT_EQ(read->value(QStringLiteral("year")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(read->value(QStringLiteral("year")).toLongLong(), 2024);
    EXPECT_EQ(read->value(QStringLiteral("count")).toLongLong(), 7);
    EXPECT_EQ(
        read->value(QStringLiteral("gain")).typeId(), QMetaType::Double); // 2.0 stays a double
    EXPECT_EQ(read->value(QStringLiteral("creationDate")).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(read->value(QStringLiteral("creationDate")).toDateTime(), kMay1st);
    EXPECT_EQ(read->value(QStringLiteral("cover")).toByteArray(), QByteArray("\x89PNG", 4));
    const QVariantMap readNested = read->value(QStringLiteral("nested")).toMap();
    // Numbers in a nested list come back with 1 as qint64 and 3.5 still a double.
    EXPECT_EQ(readNested.value(QStringLiteral("inner")).toList(),
        (QVariantList { qint64(1), QStringLiteral("two"), 3.5 }));
}

TEST_F(UserDefaultsTest, DictionaryRejectsOtherData)
{
    QCborMap numericKeys;
    numericKeys.insert(1, QStringLiteral("one"));
    // Each case is data stored under one key that dictionary() must decline: bytes that are not
    // CBOR, a valid map missing its last byte, an array at the root, a map with an integer key,
    // and no bytes at all.
    const std::vector<std::pair<const char*, QByteArray>> cases {
        { "not CBOR", QByteArray("bplist00 garbage") },
        { "truncated", QCborValue(QCborMap::fromVariantMap({ { "a", "b" } })).toCbor().chopped(1) },
        { "array root", QCborValue(QCborArray { 1, 2 }).toCbor() },
        { "non-text keys", QCborValue(numericKeys).toCbor() },
        { "empty", QByteArray() },
    };
    for (const auto& [name, bytes] : cases) {
        defaults.setData(QStringLiteral("entry"), bytes);
        EXPECT_FALSE(defaults.dictionary(QStringLiteral("entry"))) << name;
        // Declined data is still stored; dictionary() only reads and never removes.
        EXPECT_TRUE(defaults.contains(QStringLiteral("entry"))) << name;
    }
    defaults.setString(QStringLiteral("text"), QStringLiteral("{}"));
    // A string is not data, even one that looks like an empty map.
    EXPECT_FALSE(defaults.dictionary(QStringLiteral("text")));
    EXPECT_TRUE(defaults.setDictionary(QStringLiteral("empty"), {}));
    // An empty map is stored and read back as an empty map, unlike empty data, which is declined.
    EXPECT_EQ(defaults.dictionary(QStringLiteral("empty")), QVariantMap());
}

TEST_F(UserDefaultsTest, AnyFileNameCanBePartOfAKey)
{
    // Names include path separators, INI-special characters, percent sequences that a plain
    // percent escape could confuse with its own output, a name equal to a section name, two names
    // differing only in case, leading dots and whitespace; every one must survive escaping and the
    // file.
    const QStringList names {
        QStringLiteral("a/b.mov"),
        QStringLiteral("back\\slash.wav"),
        QStringLiteral("with space.mp4"),
        QStringLiteral("x=y;z#w.mov"),
        QStringLiteral(".hidden"),
        QStringLiteral("..double"),
        QStringLiteral("Ünïcødé 🎬.mkv"),
        QStringLiteral("100%25.mov"),
        QStringLiteral("%2F.mov"),
        QStringLiteral("General"),
        QStringLiteral("[section].mov"),
        QStringLiteral("UPPER.MOV"),
        QStringLiteral("upper.mov"),
        QStringLiteral("/"),
        QStringLiteral("//double//"),
        QStringLiteral("comma, and \"quote\".mov"),
        QStringLiteral("trailing space "),
        QStringLiteral("tab\tname"),
    };
    for (const QString& name : names) {
        // Checks the escaping round trip on its own, before the file is involved.
        ASSERT_EQ(UserDefaults::unescapeKey(UserDefaults::escapeKey(name)), name);
        ASSERT_TRUE(defaults.setString(QStringLiteral("pendingMetadata_") + name, name))
            << name.toStdString();
    }
    defaults.setString(QStringLiteral("defaultOutputDirectoryPath"), QStringLiteral("/tmp"));

    const UserDefaults other(iniPath);
    for (const QString& name : names)
        EXPECT_EQ(other.string(QStringLiteral("pendingMetadata_") + name), name)
            << name.toStdString();
    QStringList expected;
    for (const QString& name : names)
        expected.append(QStringLiteral("pendingMetadata_") + name);
    expected.sort();
    // keys(prefix) returns only keys starting with the prefix, unescaped, in sorted order; the
    // extra key set above is left out.
    EXPECT_EQ(other.keys(QStringLiteral("pendingMetadata_")), expected);
    // Every escaped name plus the one extra key.
    EXPECT_EQ(other.keys().size(), names.size() + 1);
}

TEST_F(UserDefaultsTest, RemoveAndContains)
{
    defaults.setString(QStringLiteral("pendingMetadata_a/b"), QStringLiteral("x"));
    // "pendingMetadata_a" is a prefix of the other key, so removing the longer key must leave it
    // in place.
    defaults.setString(QStringLiteral("pendingMetadata_a"), QStringLiteral("y"));
    EXPECT_TRUE(defaults.contains(QStringLiteral("pendingMetadata_a/b")));

    ASSERT_TRUE(defaults.remove(QStringLiteral("pendingMetadata_a/b")));

    const UserDefaults other(iniPath);
    EXPECT_FALSE(other.contains(QStringLiteral("pendingMetadata_a/b")));
    EXPECT_EQ(other.string(QStringLiteral("pendingMetadata_a")), QStringLiteral("y"));
    // Removing a key that was never set still counts as success.
    EXPECT_TRUE(defaults.remove(QStringLiteral("never set")));
    EXPECT_FALSE(defaults.contains(QString()));
    // An empty key is never contained, and a write under it is refused.
    EXPECT_FALSE(defaults.setString(QString(), QStringLiteral("empty keys are refused")));
}

TEST_F(UserDefaultsTest, UnwritableFileIsReported)
{
    QFile blocker(dir.file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder the file should live in is a plain file: nothing can be written.
    UserDefaults broken(dir.file(QStringLiteral("blocker/Quorvane.ini")));
    // The write reports failure, and the value is not kept in memory either, as contains shows.
    EXPECT_FALSE(broken.setString(QStringLiteral("key"), QStringLiteral("value")));
    EXPECT_FALSE(broken.contains(QStringLiteral("key")));
}

TEST_F(UserDefaultsTest, StandardStoreCanBeRedirected)
{
    EXPECT_TRUE(
        UserDefaults::defaultStandardFilePath().endsWith(QStringLiteral("/Quorvane/Quorvane.ini")));
    // Points standard() at the test's file, so a write through it shows up in the fixture's store
    // on that same file.
    UserDefaults::setStandardFileForTesting(iniPath);
    EXPECT_EQ(UserDefaults::standard().filePath(), iniPath);
    UserDefaults::standard().setString(QStringLiteral("appearanceMode"), QStringLiteral("Dark"));
    EXPECT_EQ(defaults.string(QStringLiteral("appearanceMode")), QStringLiteral("Dark"));

    // An empty path puts the standard store back on its default file.
    UserDefaults::setStandardFileForTesting(QString());
    EXPECT_EQ(UserDefaults::standard().filePath(), UserDefaults::defaultStandardFilePath());
}

TEST_F(UserDefaultsTest, WritersOnSeveralThreadsLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 25;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes through its own store on the shared file and also reads through the
        // fixture's store, so several threads read and write the one file at once.
        threads.emplace_back(QThread::create([this, t] {
            UserDefaults own(iniPath);
            for (int k = 0; k < kKeysPerThread; ++k) {
                const QString key = QStringLiteral("pendingMetadata_%1_%2").arg(t).arg(k);
                own.setDictionary(key, { { QStringLiteral("index"), k } });
                (void)defaults.dictionary(key);
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();

    const UserDefaults reader(iniPath);
    // 4 threads times 25 keys gives 100; a write lost to another thread's save would leave fewer.
    EXPECT_EQ(reader.keys(QStringLiteral("pendingMetadata_")).size(), kThreads * kKeysPerThread);
    // Key 24 of thread 3 is the last one the last thread wrote.
    EXPECT_EQ(reader.dictionary(QStringLiteral("pendingMetadata_3_24"))
                  ->value(QStringLiteral("index"))
                  .toInt(),
        24);
}

// Reading a FIFO (or a device) in place of the settings file would wait for
// ever: the store skips it, says so once, and acts as an empty store that
// keeps nothing (every write reports that it failed).
TEST_F(UserDefaultsTest, ANonRegularFileIsSkippedAndReadsAsEmpty)
{
    QDir().mkpath(QFileInfo(iniPath).path());
    // A FIFO takes the place of the settings file before the store first reads it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(iniPath).constData(), 0600), 0);
    // Collects console lines so the warning can be checked and counted.
    Console::Capture console;
    EXPECT_FALSE(defaults.string(QStringLiteral("theme")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("theme")));
    EXPECT_TRUE(defaults.keys().isEmpty());
    EXPECT_FALSE(defaults.setString(QStringLiteral("theme"), QStringLiteral("dark")));
    // Removing through a skipped file fails as well.
    EXPECT_FALSE(defaults.remove(QStringList { QStringLiteral("theme") }));
    EXPECT_FALSE(defaults.string(QStringLiteral("theme")));
    // Exactly one line, although several calls touched the file: the skip is reported once.
    EXPECT_EQ(console.lines(),
        QStringList { QStringLiteral("⚠️ Skipped the settings file %1: not a regular file; "
                                     "starting with the default settings")
                          .arg(iniPath) });
}
