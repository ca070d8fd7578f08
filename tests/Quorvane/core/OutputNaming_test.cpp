/*
 * Checks how output file names and paths are built from the input path, the chosen format and
 * settings, the file options, and an optional creation date stored for each input under
 * "pendingMetadata_" plus its file name. It also checks name lengths, hidden temporary and backup
 * names, and same-file tests. The fixture points UserDefaults at a defaults file inside a per-test
 * TempDir, so entries written with storePending exist only for that test. Most cases go through
 * the name helper, which builds a path under "/out" and strips that folder off. Date cases pin the
 * time zone with PinnedTimeZone, because the date is taken in the machine's zone.
 */
#include "ConversionEngine/SameFile.h"
#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/OutputNaming.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ctime>

using namespace Quorvane;
using ConversionEngine::DeinterlacingSettings;
using platform::foundation::Console;
using platform::foundation::UserDefaults;

namespace
{

using testsupport::s;

// Pins the machine's time zone for one test and restores it afterwards.
class PinnedTimeZone
{
public:
    // hadZone_ is read in the initializer list, before the body sets TZ; qgetenv alone cannot tell
    // an unset TZ from an empty one.
    explicit PinnedTimeZone(const char* zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ"))
        , saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C time functions reread TZ; without it they could keep converting in the
        // previous zone.
        tzset();
    }
    ~PinnedTimeZone()
    {
        // An unset TZ is unset again rather than set to an empty value, which the C library can
        // treat as a zone of its own.
        if (hadZone_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        // Reread after restoring, so later tests see the machine's own zone again.
        tzset();
    }

private:
    bool hadZone_;
    QByteArray saved_;
};

// Shared deinterlacing choice with shouldDeinterlace set; the cases below pair it with
// makeProgressive to get "_Progressive" into names.
const DeinterlacingSettings kYadif { true, ConversionEngine::DeinterlacingMethod::yadif,
    std::nullopt, true };

class OutputNamingTest : public ::testing::Test
{
protected:
    // gtest builds a fresh fixture, and with it dir_, for each test; defaults are then read from
    // and written to defaults.ini inside it, a file the test owns.
    void SetUp() override
    {
        UserDefaults::setStandardFileForTesting(dir_.file(QStringLiteral("defaults.ini")));
    }
    // Passing an empty path clears the testing file set in SetUp; TearDown runs before dir_ is
    // destroyed.
    void TearDown() override { UserDefaults::setStandardFileForTesting(QString()); }

    // The key is "pendingMetadata_" plus the bare file name, not the full path, which is the same
    // key the date test's log shows for "/in/clip.mov". An ASSERT here ends only this helper on
    // failure.
    void storePending(const QString& inputName, const QVariantMap& metadata)
    {
        ASSERT_TRUE(
            UserDefaults::standard().setDictionary(s("pendingMetadata_") + inputName, metadata));
    }

    // The output name of `input` in "/out" with the given choices.
    static QString name(const QString& input, const OutputFormat& format,
        const VideoSettings& video, const AudioSettings& audio, const AudioLevelTarget& level = {},
        bool settingsInName = true,
        InterlacingHandlingMode interlacing = InterlacingHandlingMode::keepOriginal,
        std::optional<DeinterlacingSettings> deinterlacing = std::nullopt,
        AudioHandlingMode audioHandling = AudioHandlingMode::reencode)
    {
        // Only the first FileOptions field varies here; the other two stay false, so no subfolders
        // are added and the result sits directly in /out.
        const QString path = OutputNaming::buildOutputURL(s("/in/") + input, format, video, audio,
            audioHandling, FileOptions { settingsInName, false, false }, s("/out"), deinterlacing,
            interlacing, level);
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // value; mid(5) then drops the five characters of "/out/", so "/out/clip.mp4" gives
        // "clip.mp4".
        EXPECT_TRUE(path.startsWith(s("/out/"))) << path.toStdString();
        return path.mid(5);
    }

    // Holds defaults.ini for the whole test.
    testsupport::TempDir dir_;
};

// H.264, 1080p, source frame rate and CRF 23; in names this reads "H.264_1080p_CRF23", because the
// source rate adds no fps part.
const VideoSettings kVideo { VideoCodec::h264, VideoResolution::p1080, VideoFrameRate::source,
    QualityMode::constant(23) };
constexpr AudioHandlingMode kReencode = AudioHandlingMode::reencode;
// No bit depth: AAC names show only bit rate and sample rate, as in "AAC_256k_48kHz".
const AudioSettings kAac256 { AudioCodec::aac, SampleRate::rate48000, std::nullopt,
    AudioBitrate::kbps256 };

} // namespace

// Every case is built first and compared in one loop, so each mismatch is reported. The parts
// follow a fixed order: video codec, resolution, frame rate if not source, CRF, Progressive, then
// audio codec, bit rate, sample rate, bit depth and level, joined by underscores inside
// parentheses after the base name.
TEST_F(OutputNamingTest, SettingsTextExamples)
{
    const auto wav = OutputFormat::audio(AudioFormat::wav);
    const auto m4a = OutputFormat::audio(AudioFormat::m4a);
    const auto mp4 = OutputFormat::video(VideoFormat::mp4);
    const AudioSettings pcm { AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth24,
        AudioBitrate::kbps256 };
    const AudioSettings aac44 { AudioCodec::aac, SampleRate::rate44100, BitDepth::depth16,
        AudioBitrate::kbps256 };
    const AudioSettings alac { AudioCodec::alac, SampleRate::rate96000, BitDepth::depth24,
        AudioBitrate::kbps320 };
    VideoSettings video2997 = kVideo;
    video2997.frameRate = VideoFrameRate::fps2997;
    VideoSettings vbr = kVideo;
    // A variable bit rate has no CRF; the vbr case below shows that no quality part is named for
    // it at all.
    vbr.quality = QualityMode::variableBitrate(1000000, 10000000);
    // No resolution, so ProRes names go straight from the codec to the frame rate.
    VideoSettings prores = { VideoCodec::prores4444, std::nullopt, VideoFrameRate::fps23976,
        QualityMode::constant(18) };
    const auto progressive = InterlacingHandlingMode::makeProgressive;
    const auto keep = InterlacingHandlingMode::keepOriginal;
    DeinterlacingSettings off = kYadif;
    off.shouldDeinterlace = false;

    struct Case {
        QString got;
        const char* expected;
    };
    // Worked example: song.mp3 to WAV with 48 kHz, 24-bit PCM at dBFS -0.2 gives base "song", then
    // "PCM_48kHz_24bit_dBFS-0.2"; the 256k bit rate in pcm is not named for PCM.
    const Case cases[] = {
        { name(s("song.mp3"), wav, kVideo, pcm, AudioLevelTarget::dbFS(-0.2f)),
            "song (PCM_48kHz_24bit_dBFS-0.2).wav" },
        { name(s("song.mp3"), m4a, kVideo, aac44, AudioLevelTarget::integratedLUFS(-23)),
            "song (AAC_256k_44.1kHz_LUFS-23).m4a" },
        { name(s("clip.mov"), mp4, kVideo, kAac256, {}, true, progressive, kYadif),
            "clip (H.264_1080p_CRF23_Progressive_AAC_256k_48kHz).mp4" },
        { name(s("clip.mov"), mp4, video2997, kAac256, {}, true, keep, kYadif),
            "clip (H.264_1080p_29.97fps_CRF23_AAC_256k_48kHz).mp4" },
        // Progressive needs the mode, an entry for the file and its flag.
        { name(s("clip.mov"), mp4, kVideo, kAac256, {}, true, progressive, std::nullopt),
            "clip (H.264_1080p_CRF23_AAC_256k_48kHz).mp4" },
        { name(s("clip.mov"), mp4, kVideo, kAac256, {}, true, progressive, off),
            "clip (H.264_1080p_CRF23_AAC_256k_48kHz).mp4" },
        { name(s("clip.mov"), mp4, vbr, kAac256), "clip (H.264_1080p_AAC_256k_48kHz).mp4" },
        { name(s("clip.mov"), mp4, kVideo, kAac256, AudioLevelTarget::dbFS(-1), false),
            "clip.mp4" },
        // A video output names an ALAC bit rate and a PCM depth; an audio output does not
        // name the ALAC bit rate, and neither names a depth for a compressed codec.
        { name(s("a.mov"), OutputFormat::video(VideoFormat::mov), prores, alac,
              AudioLevelTarget::integratedLUFS(-14)),
            "a (ProRes 4444_23.976fps_CRF18_ALAC_320k_96kHz_LUFS-14).mov" },
        { name(s("a.mov"), OutputFormat::video(VideoFormat::mov), prores, pcm),
            "a (ProRes 4444_23.976fps_CRF18_PCM_48kHz_24bit).mov" },
        { name(s("a.wav"), OutputFormat::audio(AudioFormat::caf), kVideo, alac),
            "a (ALAC_96kHz).caf" },
        { name(s("a.wav"), OutputFormat::audio(AudioFormat::aiff), kVideo,
              { AudioCodec::heAacV2, SampleRate::rate48000, BitDepth::depth24,
                  AudioBitrate::kbps24 }),
            "a (HE-AAC v2_24k_48kHz).aiff" },
        { name(s("a.wav"), wav, kVideo,
              { AudioCodec::pcm, SampleRate::rate44100, std::nullopt, std::nullopt }),
            "a (PCM_44.1kHz).wav" },
        // Copied sound is named "Passthrough" after the picture's parts, without the
        // re-encode settings and level it does not use; audio outputs are unchanged.
        { name(s("clip.mov"), mp4, kVideo, kAac256, AudioLevelTarget::integratedLUFS(-23), true,
              keep, std::nullopt, AudioHandlingMode::passthrough),
            "clip (H.264_1080p_CRF23_Passthrough).mp4" },
        { name(s("clip.mov"), mp4, kVideo, pcm, AudioLevelTarget::dbFS(-1), true, progressive,
              kYadif, AudioHandlingMode::passthrough),
            "clip (H.264_1080p_CRF23_Progressive_Passthrough).mp4" },
        { name(s("song.mp3"), m4a, kVideo, aac44, AudioLevelTarget::integratedLUFS(-23), true, keep,
              std::nullopt, AudioHandlingMode::passthrough),
            "song (AAC_256k_44.1kHz_LUFS-23).m4a" },
        // Level figures print like C's %.1f and %.0f.
        { name(s("a.wav"), wav, kVideo, pcm, AudioLevelTarget::dbFS(-3)),
            "a (PCM_48kHz_24bit_dBFS-3.0).wav" },
        { name(s("a.wav"), wav, kVideo, pcm, AudioLevelTarget::integratedLUFS(-23.6f)),
            "a (PCM_48kHz_24bit_LUFS-24).wav" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, s(c.expected));
}

// Only the last dot after the first character starts an extension. The rest of the base name,
// including inner dots, spaces and non-ASCII letters, is kept as is, and a trailing dot with
// nothing after it stays. "  spaced  .aiff" keeps both trailing spaces, and the separator space
// makes three before the parenthesis.
TEST_F(OutputNamingTest, NamesWithDotsSpacesAndNonAscii)
{
    const auto wav = OutputFormat::audio(AudioFormat::wav);
    const AudioSettings pcm { AudioCodec::pcm, SampleRate::rate48000, BitDepth::depth16,
        std::nullopt };
    const std::pair<const char*, const char*> cases[] = {
        { "my.song.v2.mp3", "my.song.v2 (PCM_48kHz_16bit).wav" },
        { ".mp3", ".mp3 (PCM_48kHz_16bit).wav" }, // a leading dot is not an extension
        { ".hidden.flac", ".hidden (PCM_48kHz_16bit).wav" },
        { "no extension", "no extension (PCM_48kHz_16bit).wav" },
        { "ends with dot.", "ends with dot. (PCM_48kHz_16bit).wav" },
        { "Grüße – Café 日本.m4a", "Grüße – Café 日本 (PCM_48kHz_16bit).wav" },
        { "  spaced  .aiff", "  spaced   (PCM_48kHz_16bit).wav" },
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(name(s(input), wav, kVideo, pcm), s(expected));
}

// With the third FileOptions field set, outputs go into a kind folder and then a container folder:
// video containers in upper case (Video/MP4), audio containers in lower case (Audio/wav). "/out/"
// given with a trailing slash still yields a single slash.
TEST_F(OutputNamingTest, SubfoldersPerKindAndContainer)
{
    const FileOptions subfolders { false, false, true };
    const std::pair<OutputFormat, const char*> cases[] = {
        { OutputFormat::video(VideoFormat::mp4), "/out/Video/MP4/take.mp4" },
        { OutputFormat::video(VideoFormat::mov), "/out/Video/MOV/take.mov" },
        { OutputFormat::audio(AudioFormat::aiff), "/out/Audio/aiff/take.aiff" },
        { OutputFormat::audio(AudioFormat::wav), "/out/Audio/wav/take.wav" },
        { OutputFormat::audio(AudioFormat::m4a), "/out/Audio/m4a/take.m4a" },
        { OutputFormat::audio(AudioFormat::caf), "/out/Audio/caf/take.caf" },
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(
            OutputNaming::buildOutputURL(s("/in/take.mov"), format, kVideo, kAac256, kReencode,
                subfolders, s("/out/"), std::nullopt, InterlacingHandlingMode::keepOriginal, {}),
            s(expected));
    // Default options, the input's own folder as output and the input's own container give back
    // exactly the input path, with no settings text.
    EXPECT_EQ(OutputNaming::buildOutputURL(s("/in/take.mov"), OutputFormat::video(VideoFormat::mov),
                  kVideo, kAac256, kReencode, FileOptions {}, s("/in"), std::nullopt,
                  InterlacingHandlingMode::keepOriginal, {}),
        s("/in/take.mov"));
}

// The date comes from the stored creationDate, converted to the local zone at the moment of
// naming, and is appended as _yyyy-MM-dd to the base name, before any settings text. Other keys in
// the entry, such as title, appear neither in the name nor in the log.
TEST_F(OutputNamingTest, DateFromThePendingEntryInTheMachinesTimeZone)
{
    // 23:30 UTC on 30 April is already 1 May in Berlin (UTC+2 in summer).
    const QDateTime created(QDate(2024, 4, 30), QTime(23, 30), Qt::UTC);
    storePending(s("clip.mov"),
        { { s("writeToFilename"), true }, { s("creationDate"), created },
            { s("title"), s("Ignored") } });
    const auto mp4 = OutputFormat::video(VideoFormat::mp4);
    {
        PinnedTimeZone zone("Europe/Berlin");
        // Capture collects what is printed while it lives; lines() is read after only the first
        // name call, so the expected list is the log of one lookup.
        Console::Capture capture;
        EXPECT_EQ(name(s("clip.mov"), mp4, kVideo, kAac256, {}, false), s("clip_2024-05-01.mp4"));
        // The logged creation date stays in UTC, +0000, while the name uses the Berlin date.
        EXPECT_EQ(capture.lines(),
            (QStringList { s("🔍 Checking filename metadata for: clip.mov"),
                s("🔍 Looking for key: pendingMetadata_clip.mov"),
                s("✅ Found metadata for filename generation:"), s("   writeToFilename: true"),
                s("   creationDate: 2024-04-30 23:30:00 +0000"),
                s("📅 Added creation date to filename: clip_2024-05-01") }));
        EXPECT_EQ(name(s("clip.mov"), mp4, kVideo, kAac256, {}, true,
                      InterlacingHandlingMode::keepOriginal),
            s("clip_2024-05-01 (H.264_1080p_CRF23_AAC_256k_48kHz).mp4"));
    }
    {
        PinnedTimeZone zone("UTC");
        // The same entry still applies after the earlier calls, so naming does not use it up; in
        // UTC the date is 30 April.
        EXPECT_EQ(name(s("clip.mov"), mp4, kVideo, kAac256, {}, false), s("clip_2024-04-30.mp4"));
    }
    // Another input's entry does not apply.
    EXPECT_EQ(name(s("clip.mp4"), mp4, kVideo, kAac256, {}, false), s("clip.mp4"));
}

// A date is added only when writeToFilename is a real boolean true and creationDate is a date-time
// value. A false flag, a missing date, a date given as text, and a flag given as the string "true"
// or the number 1 all leave the name plain. In each case the log still reports that stored data
// exists.
TEST_F(OutputNamingTest, EntriesThatDoNotAskForADateLeaveTheNameAlone)
{
    const QDateTime created(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    const QVariantMap entries[] = {
        { { s("writeToFilename"), false }, { s("creationDate"), created } },
        { { s("writeToFilename"), true } },
        { { s("writeToFilename"), true }, { s("creationDate"), s("2024-05-01") } },
        { { s("writeToFilename"), s("true") }, { s("creationDate"), created } },
        { { s("writeToFilename"), 1 }, { s("creationDate"), created } },
    };
    const auto wav = OutputFormat::audio(AudioFormat::wav);
    for (const QVariantMap& entry : entries) {
        // Each pass overwrites the same key, so only that pass's entry is seen.
        storePending(s("x.wav"), entry);
        Console::Capture capture;
        EXPECT_EQ(name(s("x.wav"), wav, kVideo, kAac256, {}, false), s("x.wav"));
        EXPECT_TRUE(capture.contains(s("❌ No metadata found for filename generation")));
        EXPECT_TRUE(capture.contains(s("   metadataData exists: true")));
    }

    // Not a dictionary at all, then nothing stored.
    ASSERT_TRUE(UserDefaults::standard().setData(s("pendingMetadata_y.wav"), QByteArray("junk")));
    EXPECT_EQ(name(s("y.wav"), wav, kVideo, kAac256, {}, false), s("y.wav"));
    // Capture starts after y.wav is named, so the check below sees only the log for z.wav, which
    // has no stored key.
    Console::Capture capture;
    EXPECT_EQ(name(s("z.wav"), wav, kVideo, kAac256, {}, false), s("z.wav"));
    EXPECT_TRUE(capture.contains(s("   metadataData exists: false")));
}

// Temporary and backup files are hidden siblings in the input's folder. Each is a dot, the base
// name, "_converting_" or "_backup_", eight upper-case hex digits, then an extension.
TEST_F(OutputNamingTest, TemporaryAndBackupNames)
{
    const QRegularExpression temporary(s("^/in/\\.take_converting_[0-9A-F]{8}\\.mov$"));
    const QString first
        = OutputNaming::temporaryURL(s("/in/take.mov"), OutputFormat::video(VideoFormat::mov));
    EXPECT_TRUE(temporary.match(first).hasMatch()) << first.toStdString();
    // Two calls with the same input and extension are expected to differ, so the hex part is not
    // fixed by the path alone.
    EXPECT_NE(first, FileNames::temporaryPath(s("/in/take.mov"), s("mov")));

    const QRegularExpression backup(s("^/in/\\.take_backup_[0-9A-F]{8}\\.mov$"));
    EXPECT_TRUE(backup.match(FileNames::backupPath(s("/in/take.mov"))).hasMatch());
    // The backup keeps the input's own extension, the temporary file the output's.
    EXPECT_TRUE(QRegularExpression(s("^/in/\\.Café 1\\.0_backup_[0-9A-F]{8}\\.flac$"))
                    .match(FileNames::backupPath(s("/in/Café 1.0.flac")))
                    .hasMatch());
    // ".mp3" has no extension, so its whole name is the base, which gains a second leading dot.
    EXPECT_TRUE(QRegularExpression(s("^/in/\\.\\.mp3_converting_[0-9A-F]{8}\\.wav$"))
                    .match(FileNames::temporaryPath(s("/in/.mp3"), s("wav")))
                    .hasMatch());
    // With no extension, the backup name ends right after the hex digits.
    EXPECT_TRUE(QRegularExpression(s("^/in/\\.README_backup_[0-9A-F]{8}$"))
                    .match(FileNames::backupPath(s("/in/README")))
                    .hasMatch());
}

TEST(OutputNamingChecks, NamesLongerThanTheFileSystemAllowsFailClearly)
{
    // Fails the test if nothing is thrown; otherwise it checks that the error case is
    // conversionFailed and that the reason mentions the 255 limit.
    const auto expectTooLong = [](const QString& input, const QString& output, bool inPlace) {
        try {
            OutputNaming::checkNameLengths(input, output, inPlace);
            ADD_FAILURE() << "accepted " << output.toStdString();
        } catch (const ConversionEngine::ConversionError& error) {
            EXPECT_EQ(error.errorCase(), ConversionEngine::ConversionError::Case::conversionFailed);
            EXPECT_TRUE(error.reason().contains(s("255"))) << error.reason().toStdString();
        }
    };
    const QString longest = QString(251, QLatin1Char('a')) + s(".wav"); // 255 bytes
    EXPECT_NO_THROW(OutputNaming::checkNameLengths(s("/in/a.mp3"), s("/out/") + longest, false));
    // One byte more, 256, is rejected.
    expectTooLong(s("/in/a.mp3"), s("/out/b") + longest, false);
    // Bytes, not characters: 126 × "é" is 252 bytes, + ".wav" is 256.
    expectTooLong(s("/in/a.mp3"), s("/out/") + QString(126, QChar(0xE9)) + s(".wav"), false);

    // In place, the hidden names are 21 bytes longer than the input's name.
    const QString input = s("/in/") + QString(231, QLatin1Char('b')) + s(".wav");
    // Not in place, only the output name of 231 + 4 = 235 bytes is checked, so it passes.
    EXPECT_NO_THROW(OutputNaming::checkNameLengths(input, input, false));
    // In place, 235 + 21 = 256 bytes, one over the limit.
    expectTooLong(input, input, true);
    const QString fits = s("/in/") + QString(230, QLatin1Char('b')) + s(".wav"); // 255
    // 230 + 4 + 21 = 255, exactly the limit.
    EXPECT_NO_THROW(OutputNaming::checkNameLengths(fits, fits, true));
}

// isSameEntry compares where paths lead, not file contents or the underlying file. Symlinked
// folders, symlinked files, and "." or ".." steps resolve to the same entry, while a copy and a
// hard link under another name count as different. For paths that do not exist yet, the resolved
// folder and name decide.
TEST(FileNames, SameFileMeansTheSameFileOnDisk)
{
    testsupport::TempDir dir;
    const QString real = dir.file(s("real"));
    ASSERT_TRUE(QDir().mkpath(real));
    QFile input(real + s("/song.wav"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    // No check below reads the content; the file only has to exist.
    input.write("RIFF");
    input.close();
    ASSERT_TRUE(QFile::link(real, dir.file(s("linked"))));
    ASSERT_TRUE(QFile::link(real + s("/song.wav"), dir.file(s("alias.wav"))));
    ASSERT_TRUE(QFile::copy(real + s("/song.wav"), real + s("/copy.wav")));
    // QFile::link makes symbolic links, so POSIX link makes the hard link; a return of 0 means it
    // was created.
    ASSERT_EQ(::link(QFile::encodeName(real + s("/song.wav")).constData(),
                  QFile::encodeName(real + s("/hardlink.wav")).constData()),
        0);

    const QString song = real + s("/song.wav");
    EXPECT_TRUE(ConversionEngine::isSameEntry(song, song));
    EXPECT_TRUE(ConversionEngine::isSameEntry(song, dir.file(s("linked/song.wav"))));
    EXPECT_TRUE(ConversionEngine::isSameEntry(song, real + s("/../real/./song.wav")));
    EXPECT_TRUE(ConversionEngine::isSameEntry(song, dir.file(s("alias.wav"))));
    EXPECT_FALSE(ConversionEngine::isSameEntry(song, real + s("/copy.wav")));
    // Two names of one file are two outputs: writing one never replaces the other.
    EXPECT_FALSE(ConversionEngine::isSameEntry(song, real + s("/hardlink.wav")));
    // Both paths reach the name hardlink.wav in the same folder, one of them through the symlinked
    // folder, so they match.
    EXPECT_TRUE(ConversionEngine::isSameEntry(
        real + s("/hardlink.wav"), dir.file(s("linked/hardlink.wav"))));
    // Nothing there yet: the same folder and name, by whatever route.
    EXPECT_TRUE(ConversionEngine::isSameEntry(real + s("/new.wav"), dir.file(s("linked/new.wav"))));
    EXPECT_FALSE(ConversionEngine::isSameEntry(real + s("/new.wav"), real + s("/new2.wav")));
    EXPECT_FALSE(ConversionEngine::isSameEntry(song, real + s("/new.wav")));
}

TEST_F(OutputNamingTest, OutputPathIsBuildOutputUrlWithoutConsoleOrSettings)
{
    // The console-free path agrees with the batch's own for every option and a
    // date taken from the same entry; it prints nothing and reads no entry.
    PinnedTimeZone zone("UTC");
    // Both calls turn this time into a date in the pinned UTC zone, 2025-03-01.
    const QDateTime created(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    const QVariantMap entry { { s("writeToFilename"), true }, { s("creationDate"), created } };
    storePending(s("clip.final.mov"), entry);
    const auto mov = OutputFormat::video(VideoFormat::mov);
    const auto caf = OutputFormat::audio(AudioFormat::caf);
    const AudioLevelTarget lufs = AudioLevelTarget::integratedLUFS(-23);
    // Two formats times three option sets gives six pairs to compare.
    for (const OutputFormat& format : { mov, caf }) {
        for (const FileOptions& options : { FileOptions { true, true, true },
                 FileOptions { false, false, true }, FileOptions { true, false, false } }) {
            const QString batch = OutputNaming::buildOutputURL(s("/in/clip.final.mov"), format,
                kVideo, kAac256, kReencode, options, s("/out"), kYadif,
                InterlacingHandlingMode::makeProgressive, lufs);
            // Capture opens after buildOutputURL, whose own log is allowed, so it holds only what
            // outputPath prints.
            Console::Capture capture;
            const QString quiet = OutputNaming::outputPath(s("/in/clip.final.mov"), format, kVideo,
                kAac256, kReencode, options, s("/out"), kYadif,
                InterlacingHandlingMode::makeProgressive, lufs, OutputNaming::filenameDate(entry));
            EXPECT_EQ(quiet, batch);
            EXPECT_TRUE(capture.lines().isEmpty());
        }
    }
    // With no date and only subfolders, a caf output goes to Audio/caf, and "clip.final" keeps its
    // inner dot.
    EXPECT_EQ(OutputNaming::outputPath(s("/in/clip.final.mov"), caf, kVideo, kAac256, kReencode,
                  FileOptions { false, false, true }, s("/out"), std::nullopt,
                  InterlacingHandlingMode::keepOriginal, {}, std::nullopt),
        s("/out/Audio/caf/clip.final.caf"));
    // A false flag gives no date even when a creation date is present.
    EXPECT_EQ(OutputNaming::filenameDate(
                  { { s("writeToFilename"), false }, { s("creationDate"), created } }),
        std::nullopt);
}
