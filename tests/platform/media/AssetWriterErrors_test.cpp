/*
 * Checks how AssetWriter refuses and fails. Unsupported codec/container pairs and out-of-range
 * settings are refused before any file exists, and an existing output is never replaced.
 * Unwritable or full destinations fail with an error that names the path, and cancelling, dropping
 * or killing a writer leaves nothing under the output name. Helpers build minimal audio and 64×48
 * video settings, ScratchMount puts a small tmpfs over a folder, and folderEntries lists hidden
 * names so the writer's in-progress temporary shows up. The later tests follow the writer's call
 * order: create, addInput, startWriting, startSession, append, markAsFinished, then finishWriting
 * or cancelWriting.
 */
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioEncoderInput.h"
#include "platform/media/VideoEncoderInput.h"

#include "WriterTestMedia.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::media;
using namespace writertest;

namespace
{

QStringList folderEntries(const QString& folder)
{
    // Hidden entries are included because the temporary the writer keeps while writing has a
    // dot-prefixed name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// 48 kHz stereo with no depth, bit rate or layout given.
AudioOutputSettings audioSettings(AudioCodec codec)
{
    AudioOutputSettings settings;
    settings.codec = codec;
    settings.sampleRate = 48000;
    settings.channels = 2;
    return settings;
}

// 64×48 at 25 frames per second; the out-of-range test makes the width odd or the height zero from
// here.
VideoOutputSettings videoSettings(VideoCodec codec)
{
    VideoOutputSettings settings;
    settings.codec = codec;
    settings.width = 64;
    settings.height = 48;
    settings.frameDuration = MediaTime(1, 25);
    return settings;
}

// A small tmpfs mounted over a folder for as long as the object lives.
class ScratchMount
{
public:
    // If the mount fails (e.g. without privilege), mounted() is false and callers skip the test or
    // fall back to permission bits.
    ScratchMount(const QString& folder, const char* options, unsigned long flags)
        : folder_(QFile::encodeName(folder))
    {
        // mount returns 0 on success.
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", flags, options) == 0;
    }
    ~ScratchMount()
    {
        // Only a mount made here is undone; MNT_DETACH detaches it even if something still has it
        // open.
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    // The encoded path is kept so the destructor can unmount the same folder.
    QByteArray folder_;
    bool mounted_ = false;
};

class AssetWriterErrors : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

struct RefusedAudio {
    AssetFileType type;
    AudioCodec codec;
    // The start of the expected error description.
    const char* words; // what the error names
};

TEST_F(AssetWriterErrors, PairingsNoDecoderReadsAreRefusedBeforeAnyFileExists)
{
    const RefusedAudio refusedAudio[] = {
        { AssetFileType::wave, AudioCodec::aac, "AAC audio cannot be written into a WAV file" },
        { AssetFileType::aiff, AudioCodec::aac, "AAC audio cannot be written into a AIFF file" },
        { AssetFileType::coreAudioFormat, AudioCodec::aac,
            "AAC audio cannot be written into a CAF" },
        { AssetFileType::mpeg4, AudioCodec::pcm, "PCM audio cannot be written into a MP4 file" },
        { AssetFileType::appleM4A, AudioCodec::pcm, "PCM audio cannot be written into a M4A file" },
        { AssetFileType::wave, AudioCodec::alac, "ALAC audio cannot be written into a WAV file" },
        { AssetFileType::aiff, AudioCodec::heAac, "HE-AAC audio cannot be written into a AIFF" },
    };
    for (const RefusedAudio& c : refusedAudio) {
        // Each file is named after the type's muxerName.
        const QString path
            = dir.file(QStringLiteral("refused.") + QLatin1String(muxerName(c.type)));
        auto writer = AssetWriter::create(path, c.type);
        // canAddInput must refuse the pair, and addInput must throw a MediaException whose
        // description starts with the words and whose domain is kMediaErrorDomain.
        EXPECT_FALSE(writer->canAddInput(audioSettings(c.codec))) << c.words;
        try {
            writer->addInput(audioSettings(c.codec));
            ADD_FAILURE() << "added: " << c.words;
        } catch (const MediaException& refused) {
            EXPECT_TRUE(refused.error().description.startsWith(QLatin1String(c.words)))
                << refused.error().description.toStdString();
            EXPECT_EQ(refused.error().domain, kMediaErrorDomain);
        }
        // A refused input is not kept, so startWriting has nothing to write and fails without
        // creating the file.
        EXPECT_TRUE(writer->inputs().empty());
        EXPECT_FALSE(writer->startWriting());
        EXPECT_FALSE(fileExists(path)) << c.words;
    }

    // Video pairs go through the same checks, without checking the message.
    const std::pair<AssetFileType, VideoCodec> refusedVideo[] = {
        { AssetFileType::mpeg4, VideoCodec::proRes422 },
        { AssetFileType::mpeg4, VideoCodec::proRes4444 },
        { AssetFileType::appleM4A, VideoCodec::h264 },
        { AssetFileType::wave, VideoCodec::h264 },
    };
    for (const auto& [type, codec] : refusedVideo) {
        const QString path = dir.file(QStringLiteral("refused.") + QLatin1String(muxerName(type)));
        auto writer = AssetWriter::create(path, type);
        EXPECT_FALSE(writer->canAddInput(videoSettings(codec)));
        EXPECT_THROW(writer->addInput(videoSettings(codec)), MediaException);
        EXPECT_FALSE(fileExists(path));
    }
}

TEST_F(AssetWriterErrors, SettingsOutOfRangeAreRefused)
{
    auto writer
        = AssetWriter::create(dir.file(QStringLiteral("x.mov")), AssetFileType::quickTimeMovie);
    // Each setting below changes one field of otherwise valid settings: a 32-bit PCM depth, zero
    // channels, a mask that disagrees with the channel count, an odd width and a zero height.
    AudioOutputSettings depth = audioSettings(AudioCodec::pcm);
    depth.bitDepth = 32;
    AudioOutputSettings noChannels = audioSettings(AudioCodec::aac);
    noChannels.channels = 0;
    AudioOutputSettings layout = audioSettings(AudioCodec::aac);
    layout.channelLayoutMask = 0x7; // three channels for two
    VideoOutputSettings odd = videoSettings(VideoCodec::h264);
    odd.width = 63;
    VideoOutputSettings empty = videoSettings(VideoCodec::hevc);
    empty.height = 0;
    EXPECT_FALSE(writer->canAddInput(depth));
    EXPECT_FALSE(writer->canAddInput(noChannels));
    EXPECT_FALSE(writer->canAddInput(layout));
    EXPECT_FALSE(writer->canAddInput(odd));
    EXPECT_FALSE(writer->canAddInput(empty));
    // For contrast, a 64×48 ProRes 4444 input is accepted in a QuickTime movie.
    EXPECT_TRUE(writer->canAddInput(videoSettings(VideoCodec::proRes4444)));
}

TEST_F(AssetWriterErrors, AnExistingFileIsNeverReplaced)
{
    const QString path = dir.file(QStringLiteral("taken.wav"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("precious");
    existing.close();

    try {
        // create itself throws when the path exists, with the fileAlreadyExists code and the path.
        AssetWriter::create(path, AssetFileType::wave);
        ADD_FAILURE() << "a writer was made over an existing file";
    } catch (const MediaException& refused) {
        EXPECT_EQ(refused.error().code, MediaErrorCode::fileAlreadyExists);
        EXPECT_EQ(refused.error().path, path);
    }

    // A file that appears after the writer was made is not replaced either.
    const QString late = dir.file(QStringLiteral("late.wav"));
    auto writer = AssetWriter::create(late, AssetFileType::wave);
    writer->addInput(audioSettings(AudioCodec::pcm));
    // This file appears between create and startWriting; startWriting must notice it and fail
    // rather than overwrite it.
    QFile intruder(late);
    ASSERT_TRUE(intruder.open(QIODevice::WriteOnly));
    intruder.write("precious");
    intruder.close();
    EXPECT_FALSE(writer->startWriting());
    EXPECT_EQ(writer->error()->code, MediaErrorCode::fileAlreadyExists);
    // The writer is destroyed before the check so whatever it does on destruction has already run.
    writer.reset();

    // Both files must still hold exactly their original bytes.
    for (const QString& file : { path, late }) {
        QFile check(file);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("precious"));
    }
}

TEST_F(AssetWriterErrors, AMissingFolderIsAnOutputThatCannotBeWritten)
{
    // Two folder levels that do not exist.
    const QString path = dir.file(QStringLiteral("missing/folder/out.m4a"));
    auto writer = AssetWriter::create(path, AssetFileType::appleM4A);
    writer->addInput(audioSettings(AudioCodec::aac));
    EXPECT_FALSE(writer->startWriting());
    EXPECT_EQ(writer->status(), AssetWriter::Status::failed);
    ASSERT_TRUE(writer->error());
    // This case reports the fileAlreadyExists code with the full output path.
    EXPECT_EQ(writer->error()->code, MediaErrorCode::fileAlreadyExists);
    EXPECT_EQ(writer->error()->path, path);
    // The writer must not create the missing folders.
    EXPECT_FALSE(QDir(dir.file(QStringLiteral("missing"))).exists());
}

TEST_F(AssetWriterErrors, AReadOnlyPlaceIsAnOutputThatCannotBeWritten)
{
    const QString folder = dir.file(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A read-only tmpfs; if it cannot be mounted, a non-root run makes the folder 0555 instead.
    ScratchMount readOnly(folder, "size=64k", MS_RDONLY);
    if (!readOnly.mounted()) {
        if (::geteuid() == 0)
            GTEST_SKIP() << "needs a read-only mount (root ignores permission bits)";
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }
    const QString path = folder + QStringLiteral("/out.wav");
    auto writer = AssetWriter::create(path, AssetFileType::wave);
    writer->addInput(audioSettings(AudioCodec::pcm));
    EXPECT_FALSE(writer->startWriting());
    ASSERT_TRUE(writer->error());
    // The read-only case reports the same code as an existing file.
    EXPECT_EQ(writer->error()->code, MediaErrorCode::fileAlreadyExists);
    EXPECT_EQ(writer->error()->path, path);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(AssetWriterErrors, AFullDiskFailsTheWriterAndLeavesNoPartialFile)
{
    const QString folder = dir.file(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A 64 KiB tmpfs, far smaller than the audio written below.
    ScratchMount small(folder, "size=64k", 0);
    if (!small.mounted())
        GTEST_SKIP() << "needs permission to mount a small tmpfs";

    const QString path = folder + QStringLiteral("/big.wav");
    auto writer = AssetWriter::create(path, AssetFileType::wave);
    AudioEncoderInput* input = writer->addInput(audioSettings(AudioCodec::pcm));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    // Up to four one-second buffers of 16-bit stereo, 192000 bytes each; the loop stops at the
    // first refused append, and finishWriting then reports the failure.
    for (int second = 0;
         second < 4 && input->append(sine(SampleFormat::Int16, 48000, 2, second * 48000, 48000));
         ++second) { }
    EXPECT_FALSE(writer->finishWriting());
    EXPECT_EQ(writer->status(), AssetWriter::Status::failed);
    ASSERT_TRUE(writer->error());
    EXPECT_EQ(writer->error()->code, MediaErrorCode::diskFull);
    EXPECT_EQ(writer->error()->path, path);
    // What the output held when the drive ran out, and what the drive has
    // without it: about the same, and no more than the drive's 64 KiB.
    ASSERT_TRUE(writer->error()->diskSpace);
    const platform::media::DiskSpaceAtFailure space = *writer->error()->diskSpace;
    // The bytes already in the output must be positive; the free space reported must be at most
    // the drive's size and no less than the output size minus 8192.
    EXPECT_GT(space.outputBytes, 0);
    EXPECT_LE(space.availableBytes, 64 * 1024);
    EXPECT_GE(space.availableBytes, space.outputBytes - 8192);
    // The partial output is removed.
    EXPECT_FALSE(fileExists(path));
}

TEST_F(AssetWriterErrors, CancellingDeletesTheFileAndEndsTheInputs)
{
    const QString path = dir.file(QStringLiteral("cancelled.mov"));
    auto writer = AssetWriter::create(path, AssetFileType::quickTimeMovie);
    VideoEncoderInput* input = writer->addInput(videoSettings(VideoCodec::h264));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    const FramePtr picture = testPattern(64, 48, AV_PIX_FMT_YUV420P, 0);
    // One frame is appended so the writer has put data on disk.
    ASSERT_TRUE(input->append(videoBuffer(picture, MediaTime::zero(), MediaTime(1, 25))));
    // While writing, the data goes to a hidden temporary beside the output.
    EXPECT_FALSE(fileExists(path));
    // Exactly one entry, the temporary, whose name starts with a dot, the output name and a dot.
    EXPECT_EQ(folderEntries(dir.path()).size(), 1);
    EXPECT_TRUE(folderEntries(dir.path()).value(0).startsWith(QStringLiteral(".cancelled.mov.")));

    // After cancelling, the temporary is gone, the input refuses data, and finishWriting fails
    // without setting an error.
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), AssetWriter::Status::cancelled);
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
    EXPECT_FALSE(input->isReadyForMoreMediaData());
    EXPECT_FALSE(input->append(videoBuffer(picture, MediaTime(1, 25), MediaTime(1, 25))));
    EXPECT_FALSE(writer->finishWriting());
    EXPECT_EQ(writer->status(), AssetWriter::Status::cancelled);
    EXPECT_FALSE(writer->error());
}

TEST_F(AssetWriterErrors, AWriterDroppedBeforeFinishingLeavesNoFile)
{
    const QString path = dir.file(QStringLiteral("abandoned.m4a"));
    {
        auto writer = AssetWriter::create(path, AssetFileType::appleM4A);
        AudioEncoderInput* input = writer->addInput(audioSettings(AudioCodec::aac));
        ASSERT_TRUE(writer->startWriting());
        writer->startSession(MediaTime::zero());
        ASSERT_TRUE(input->append(sine(SampleFormat::Float32, 48000, 2, 0, 48000)));
        EXPECT_FALSE(fileExists(path));
        EXPECT_EQ(folderEntries(dir.path()).size(), 1);
    }
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

// A conversion killed by a signal (or a machine losing power) cannot clean
// up: what it wrote must not be under the output's name.
TEST_F(AssetWriterErrors, AWriterKilledMidFileLeavesNothingUnderTheOutputName)
{
    // Each type is written in a forked child that kills itself mid-file, so none of its cleanup
    // runs.
    for (const AssetFileType type : { AssetFileType::mpeg4, AssetFileType::wave }) {
        const QString path = dir.file(type == AssetFileType::wave ? QStringLiteral("killed.wav")
                                                                  : QStringLiteral("killed.mp4"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto writer = AssetWriter::create(path, type);
            // Both branches are cast to the base input type so the conditional has one type.
            AssetWriterInput* input = type == AssetFileType::wave
                ? static_cast<AssetWriterInput*>(writer->addInput(audioSettings(AudioCodec::pcm)))
                : writer->addInput(videoSettings(VideoCodec::h264));
            // Distinct exit codes (2 start refused, 3 append refused, 4 survived the kill) show in
            // the parent's failure message.
            if (!writer->startWriting())
                ::_exit(2);
            writer->startSession(MediaTime::zero());
            const FramePtr picture = testPattern(64, 48, AV_PIX_FMT_YUV420P, 0);
            // Twenty buffers: 2 s of audio at 4800 frames each, or 0.8 s of video at 25 fps.
            for (int i = 0; i < 20; ++i) {
                const bool appended = type == AssetFileType::wave
                    ? input->append(sine(SampleFormat::Float32, 48000, 2, i * 4800, 4800))
                    : input->append(videoBuffer(picture, MediaTime(i, 25), MediaTime(1, 25)));
                if (!appended)
                    ::_exit(3);
            }
            ::kill(::getpid(), SIGKILL);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have ended by the signal, not by one of the _exit calls.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
        EXPECT_FALSE(fileExists(path));
        // A new writer for the same name is not refused because of it.
        auto again = AssetWriter::create(path, AssetFileType::wave);
        again->addInput(audioSettings(AudioCodec::pcm));
        ASSERT_TRUE(again->startWriting());
        again->startSession(MediaTime::zero());
        ASSERT_TRUE(again->finishWriting());
        EXPECT_TRUE(fileExists(path));
    }
}

TEST_F(AssetWriterErrors, AppendsOutsideTheWritingRoadAreRefusedWithoutFailing)
{
    const QString path = dir.file(QStringLiteral("road.wav"));
    auto writer = AssetWriter::create(path, AssetFileType::wave);
    AudioEncoderInput* input = writer->addInput(audioSettings(AudioCodec::pcm));
    const SampleBuffer tone = sine(SampleFormat::Float32, 48000, 2, 0, 480);

    // Before startWriting the input is not ready and refuses data.
    EXPECT_FALSE(input->isReadyForMoreMediaData());
    EXPECT_FALSE(input->append(tone)); // not writing yet
    ASSERT_TRUE(writer->startWriting());
    // Inputs can no longer be added once writing has started.
    EXPECT_FALSE(writer->canAddInput(audioSettings(AudioCodec::pcm)));
    EXPECT_TRUE(input->isReadyForMoreMediaData());
    EXPECT_FALSE(input->append(tone)); // no session yet
    writer->startSession(MediaTime::zero());
    const FramePtr picture = testPattern(64, 48, AV_PIX_FMT_YUV420P, 0);
    // A video buffer given to an audio input and an invalid buffer are refused.
    EXPECT_FALSE(input->append(videoBuffer(picture, MediaTime::zero(), MediaTime(1, 25))));
    EXPECT_FALSE(input->append(SampleBuffer::invalid(MediaTime::zero())));
    EXPECT_TRUE(input->append(tone));
    // After markAsFinished the input is not ready and refuses data; none of the refusals above
    // changed the writer's status.
    input->markAsFinished();
    EXPECT_FALSE(input->isReadyForMoreMediaData());
    EXPECT_FALSE(input->append(tone));
    EXPECT_EQ(writer->status(), AssetWriter::Status::writing);

    ASSERT_TRUE(writer->finishWriting());
    EXPECT_EQ(writer->status(), AssetWriter::Status::completed);
    // A second finishWriting still succeeds, and cancelling after completion leaves the file and
    // its 480 frames.
    EXPECT_TRUE(writer->finishWriting());
    writer->cancelWriting(); // too late: the file stays
    EXPECT_EQ(writer->status(), AssetWriter::Status::completed);
    EXPECT_EQ(testsupport::decodeAudio(path).frames(), 480);
}

TEST_F(AssetWriterErrors, FinishingWithoutStartingFailsAndTheStatusStaysFailed)
{
    auto writer = AssetWriter::create(dir.file(QStringLiteral("never.wav")), AssetFileType::wave);
    writer->addInput(audioSettings(AudioCodec::pcm));
    // finishWriting without startWriting fails, and the failure is final.
    EXPECT_FALSE(writer->finishWriting());
    EXPECT_EQ(writer->status(), AssetWriter::Status::failed);
    // The first error is kept; the later startWriting and cancelWriting must leave it and the
    // failed status unchanged.
    const MediaError first = *writer->error();
    EXPECT_FALSE(writer->startWriting());
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), AssetWriter::Status::failed);
    EXPECT_EQ(*writer->error(), first);
    // No file is created at any point.
    EXPECT_FALSE(fileExists(dir.file(QStringLiteral("never.wav"))));
}

} // namespace
