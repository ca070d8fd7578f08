#include "ConversionEngine/video/FrameRateConverter.h"
#include "ConversionEngine/video/FrameRateSchedule.h"
#include "EngineTestSupport.h"
#include "platform/foundation/Console.h"

#include <QString>

#include <cstdint>
#include <vector>

using namespace ConversionEngine;
using platform::foundation::Console;
using platform::media::MediaTime;

namespace platform::media
{
inline void PrintTo(const MediaTime& time, std::ostream* os)
{
    *os << time.toString().toStdString();
}
} // namespace platform::media

namespace ConversionEngine
{
inline void PrintTo(const ScheduledFrame& frame, std::ostream* os)
{
    *os << "frame " << frame.sourceFrame << " @ " << frame.time.toString().toStdString();
}
} // namespace ConversionEngine

namespace
{

struct SourceFrame {
    MediaTime time;
    MediaTime duration;
};

// `count` frames of `frame` each, from `start`.
std::vector<SourceFrame> regularFrames(
    int count, MediaTime frame, MediaTime start = MediaTime::zero())
{
    std::vector<SourceFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back({ start + frame * i, frame });
    return frames;
}

std::vector<ScheduledFrame> run(FrameRateSchedule schedule, const std::vector<SourceFrame>& frames)
{
    std::vector<ScheduledFrame> out;
    for (const SourceFrame& frame : frames) {
        for (const ScheduledFrame& scheduled : schedule.push(frame.time, frame.duration))
            out.push_back(scheduled);
    }
    for (const ScheduledFrame& scheduled : schedule.finish())
        out.push_back(scheduled);
    return out;
}

// The grid rule written out plainly: every point origin + k·d before `end`
// carries the latest frame at or before it (1 ms tolerance); points before
// the first frame carry nothing.
std::vector<ScheduledFrame> gridOracle(const std::vector<SourceFrame>& frames,
    std::size_t firstFrame, MediaTime origin, MediaTime d, double end)
{
    std::vector<ScheduledFrame> out;
    for (int64_t k = 0;; ++k) {
        const MediaTime point = origin + d * k;
        if (point.seconds() >= end - 0.001)
            return out;
        std::optional<int64_t> latest;
        for (std::size_t i = firstFrame; i < frames.size(); ++i) {
            if (frames[i].time.seconds() <= point.seconds() + 0.001)
                latest = static_cast<int64_t>(i);
        }
        if (latest)
            out.push_back({ *latest, point });
    }
}

std::vector<ScheduledFrame> frames(std::initializer_list<std::pair<int64_t, MediaTime>> list)
{
    std::vector<ScheduledFrame> out;
    for (const auto& [index, time] : list)
        out.push_back({ index, time });
    return out;
}

MediaTime at600(int64_t ticks)
{
    return MediaTime(ticks, 600);
}

} // namespace

TEST(FrameRateDecision, ComparesRequestedWithNominalRate)
{
    const float nearest2997 = 29.97f;
    struct Row {
        VideoFrameRate requested;
        float source;
        FrameRateMode mode;
        const char* firstLine;
    };
    const Row rows[] = {
        { VideoFrameRate::fps60, 25.0f, FrameRateMode::upsampling,
            "🎬 Frame rate conversion: 25.0 fps → 60 fps" },
        { VideoFrameRate::fps25, 25.0f, FrameRateMode::downsampling,
            "🎬 Frame rate conversion: 25.0 fps → 25 fps" },
        { VideoFrameRate::fps24, 60.0f, FrameRateMode::downsampling,
            "🎬 Frame rate conversion: 60.0 fps → 24 fps" },
        // The single-precision 29.97 lies below the double 29.97.
        { VideoFrameRate::fps2997, nearest2997, FrameRateMode::upsampling,
            "🎬 Frame rate conversion: 29.97 fps → 29.97 fps" },
        { VideoFrameRate::fps2997, 29.97003f, FrameRateMode::downsampling,
            "🎬 Frame rate conversion: 29.97003 fps → 29.97 fps" },
        { VideoFrameRate::fps25, 0.0f, FrameRateMode::upsampling,
            "🎬 Frame rate conversion: 0.0 fps → 25 fps" },
        { VideoFrameRate::source, 25.0f, FrameRateMode::keepSource, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.firstLine ? row.firstLine : "source");
        Console::Capture console;
        EXPECT_EQ(decideFrameRateMode(row.requested, row.source), row.mode);
        if (!row.firstLine) {
            EXPECT_TRUE(console.lines().isEmpty());
            continue;
        }
        const QString mode = row.mode == FrameRateMode::upsampling
            ? QStringLiteral("   Mode: UPSAMPLING (frame duplication)")
            : QStringLiteral("   Mode: DOWNSAMPLING (frame dropping)");
        EXPECT_EQ(console.lines(), (QStringList { QString::fromUtf8(row.firstLine), mode }));
    }
}

// The first frame stands at its own time; the second starts the grid; each
// decoded frame is repeated until the next one is due; the last one lasts to
// its end.
TEST(FrameRateSchedule, UpsamplingRepeatsFramesOnTheGrid)
{
    const auto up = [](MediaTime d, MediaTime duration) {
        return FrameRateSchedule(FrameRateMode::upsampling, d, duration);
    };

    // 24 → 60: repeats alternate 3, 2, 3, 2; the eighth frame is no longer lost.
    const auto from24
        = run(up(MediaTime(1, 60), MediaTime(1, 3)), regularFrames(8, MediaTime(1, 24)));
    const auto expected24 = frames({ { 0, at600(0) }, { 1, at600(25) }, { 1, at600(35) },
        { 1, at600(45) }, { 2, at600(55) }, { 2, at600(65) }, { 3, at600(75) }, { 3, at600(85) },
        { 3, at600(95) }, { 4, at600(105) }, { 4, at600(115) }, { 5, at600(125) },
        { 5, at600(135) }, { 5, at600(145) }, { 6, at600(155) }, { 6, at600(165) },
        { 7, at600(175) }, { 7, at600(185) }, { 7, at600(195) } });
    EXPECT_EQ(from24, expected24);

    const auto from25
        = run(up(MediaTime(1, 30), MediaTime::invalid()), regularFrames(5, MediaTime(1, 25)));
    EXPECT_EQ(from25,
        frames({ { 0, at600(0) }, { 1, at600(24) }, { 1, at600(44) }, { 2, at600(64) },
            { 3, at600(84) }, { 4, at600(104) } }));

    const auto to50
        = run(up(MediaTime(1, 50), MediaTime(1, 5)), regularFrames(5, MediaTime(1, 25)));
    EXPECT_EQ(to50,
        frames({ { 0, MediaTime(0, 50) }, { 1, MediaTime(2, 50) }, { 1, MediaTime(3, 50) },
            { 2, MediaTime(4, 50) }, { 2, MediaTime(5, 50) }, { 3, MediaTime(6, 50) },
            { 3, MediaTime(7, 50) }, { 4, MediaTime(8, 50) }, { 4, MediaTime(9, 50) } }));

    // 29.97 → 60: grid times are exact, not rounded to 1/600 s.
    const MediaTime ntsc(1001, 30000);
    const auto from2997 = run(up(MediaTime(1, 60), MediaTime::invalid()), regularFrames(4, ntsc));
    const auto grid = [&](int k) { return ntsc + MediaTime(1, 60) * k; };
    EXPECT_EQ(from2997,
        frames({ { 0, MediaTime::zero() }, { 1, grid(0) }, { 1, grid(1) }, { 2, grid(2) },
            { 2, grid(3) }, { 3, grid(4) }, { 3, grid(5) } }));
}

TEST(FrameRateSchedule, DownsamplingPicksTheLatestFrameAtEachGridPoint)
{
    const auto down = [](MediaTime d, MediaTime duration) {
        return FrameRateSchedule(FrameRateMode::downsampling, d, duration);
    };

    EXPECT_EQ(run(down(MediaTime(1, 30), MediaTime(1, 5)), regularFrames(12, MediaTime(1, 60))),
        frames({ { 0, MediaTime(0, 30) }, { 2, MediaTime(1, 30) }, { 4, MediaTime(2, 30) },
            { 6, MediaTime(3, 30) }, { 8, MediaTime(4, 30) }, { 10, MediaTime(5, 30) } }));

    EXPECT_EQ(run(down(MediaTime(1, 24), MediaTime(1, 4)), regularFrames(15, MediaTime(1, 60))),
        frames({ { 0, MediaTime(0, 24) }, { 2, MediaTime(1, 24) }, { 5, MediaTime(2, 24) },
            { 7, MediaTime(3, 24) }, { 10, MediaTime(4, 24) }, { 12, MediaTime(5, 24) } }));

    // Equal rates are re-timed: 25 fps stored on a 1/15360 time base carries
    // rounded timestamps, some a little late; each frame still gets its own point.
    std::vector<SourceFrame> jittered;
    for (int64_t ticks : { 0, 614, 1229, 1843, 2458 })
        jittered.push_back({ MediaTime(ticks, 15360), MediaTime(614, 15360) });
    EXPECT_EQ(run(down(MediaTime(1, 25), MediaTime(1, 5)), jittered),
        frames({ { 0, MediaTime(0, 25) }, { 1, MediaTime(1, 25) }, { 2, MediaTime(2, 25) },
            { 3, MediaTime(3, 25) }, { 4, MediaTime(4, 25) } }));

    // A source starting late, between two points of a grid from time 0: the
    // grid starts at its first frame, so no frame is written late.
    EXPECT_EQ(run(down(MediaTime(1, 25), MediaTime::invalid()),
                  regularFrames(2, MediaTime(1, 25), MediaTime(1, 10))),
        frames({ { 0, MediaTime(1, 10) }, { 1, MediaTime(1, 10) + MediaTime(1, 25) } }));
}

// A variable-rate source (gaps, bursts, a frame landing just after a grid
// point) follows the plain grid rule in both directions.
TEST(FrameRateSchedule, VariableRateSourceFollowsTheGridRule)
{
    std::vector<SourceFrame> source;
    for (int64_t ms : { 0, 40, 45, 50, 170, 171, 250, 334, 334, 500, 501, 502, 700, 1000, 1040 })
        source.push_back({ MediaTime(ms, 1000), MediaTime(40, 1000) });
    const double end = 1.080;

    for (const MediaTime d : { MediaTime(1, 24), MediaTime(1001, 30000), MediaTime(1, 25) }) {
        SCOPED_TRACE(d.toString().toStdString());
        EXPECT_EQ(run(FrameRateSchedule(FrameRateMode::downsampling, d, MediaTime(2, 1)), source),
            gridOracle(source, 0, MediaTime::zero(), d, end));
    }

    // The same source starting 5 ms into the timeline, as a transport
    // stream's picture does behind its sound: the grid follows it.
    std::vector<SourceFrame> late = source;
    for (SourceFrame& frame : late)
        frame.time = frame.time + MediaTime(5, 1000);
    for (const MediaTime d : { MediaTime(1, 24), MediaTime(1001, 30000), MediaTime(1, 25) }) {
        SCOPED_TRACE(d.toString().toStdString());
        EXPECT_EQ(run(FrameRateSchedule(FrameRateMode::downsampling, d, MediaTime(2, 1)), late),
            gridOracle(late, 0, late[0].time, d, end + 0.005));
    }

    for (const MediaTime d : { MediaTime(1, 60), MediaTime(1001, 60000) }) {
        SCOPED_TRACE(d.toString().toStdString());
        auto expected = gridOracle(source, 1, source[1].time, d, end);
        expected.insert(expected.begin(), ScheduledFrame { 0, source[0].time });
        EXPECT_EQ(run(FrameRateSchedule(FrameRateMode::upsampling, d, MediaTime(2, 1)), source),
            expected);
    }
}

TEST(FrameRateSchedule, LastFrameIsHeldToItsEnd)
{
    // Two decoded frames up-sampled: both are written, the second up to its end.
    EXPECT_EQ(
        run(FrameRateSchedule(FrameRateMode::upsampling, MediaTime(1, 50), MediaTime::invalid()),
            regularFrames(2, MediaTime(1, 25))),
        frames({ { 0, MediaTime(0, 50) }, { 1, MediaTime(2, 50) }, { 1, MediaTime(3, 50) } }));

    // A last frame without a duration lasts one output frame.
    const std::vector<SourceFrame> noDuration
        = { { MediaTime(0, 25), MediaTime(1, 25) }, { MediaTime(1, 25), MediaTime::invalid() } };
    EXPECT_EQ(
        run(FrameRateSchedule(FrameRateMode::downsampling, MediaTime(1, 25), MediaTime::invalid()),
            noDuration),
        frames({ { 0, MediaTime(0, 25) }, { 1, MediaTime(1, 25) } }));

    // A single frame up-sampled stands once.
    EXPECT_EQ(
        run(FrameRateSchedule(FrameRateMode::upsampling, MediaTime(1, 60), MediaTime::invalid()),
            regularFrames(1, MediaTime(1, 24))),
        frames({ { 0, MediaTime::zero() } }));
}

TEST(FrameRateSchedule, TimestampJumpsCannotRunAway)
{
    std::vector<SourceFrame> jump = regularFrames(5, MediaTime(1, 25));
    jump.push_back({ MediaTime(1000, 1), MediaTime(1, 25) });
    jump.push_back({ MediaTime(25001, 25), MediaTime(1, 25) });

    // With a known duration no point at or past the asset's end is written.
    for (const FrameRateMode mode : { FrameRateMode::upsampling, FrameRateMode::downsampling }) {
        SCOPED_TRACE(static_cast<int>(mode));
        const auto out = run(FrameRateSchedule(mode, MediaTime(1, 50), MediaTime(2, 5)), jump);
        ASSERT_FALSE(out.empty());
        for (const ScheduledFrame& frame : out)
            EXPECT_LT(frame.time, MediaTime(2, 5));
        EXPECT_EQ(out.back(), (ScheduledFrame { 4, MediaTime(19, 50) }));
    }

    // Without one, a single gap is filled for at most a minute; the grid then
    // picks up again at the frames after the jump.
    const auto out = run(
        FrameRateSchedule(FrameRateMode::downsampling, MediaTime(1, 25), MediaTime::invalid()),
        jump);
    const auto repeats = std::count_if(
        out.begin(), out.end(), [](const ScheduledFrame& f) { return f.sourceFrame == 4; });
    EXPECT_EQ(repeats, 1500);
    EXPECT_EQ(out[out.size() - 2], (ScheduledFrame { 5, MediaTime(1000, 1) }));
    EXPECT_EQ(out.back(), (ScheduledFrame { 6, MediaTime(25001, 25) }));

    // Absurd timestamps end the grid instead of overflowing it.
    std::vector<SourceFrame> absurd = regularFrames(3, MediaTime(1, 25));
    absurd.push_back({ MediaTime(INT64_MAX / 2, 1), MediaTime(1, 25) });
    absurd.push_back({ MediaTime(INT64_MAX / 2 + 1, 1), MediaTime(1, 25) });
    const auto capped
        = run(FrameRateSchedule(FrameRateMode::upsampling, MediaTime(1, 60), MediaTime::invalid()),
            absurd);
    EXPECT_LE(capped.size(), 1u + 3600u + 10u);
}

TEST(FrameRateSchedule, KeepSourcePassesFramesAndUntimedFramesAreDropped)
{
    std::vector<SourceFrame> source = regularFrames(3, MediaTime(1001, 30000));
    source.insert(source.begin() + 1, { MediaTime::invalid(), MediaTime(1001, 30000) });

    EXPECT_EQ(run(FrameRateSchedule(
                      FrameRateMode::keepSource, MediaTime::invalid(), MediaTime::invalid()),
                  source),
        frames({ { 0, MediaTime(0, 30000) }, { 2, MediaTime(1001, 30000) },
            { 3, MediaTime(2002, 30000) } }));
    EXPECT_EQ(run(FrameRateSchedule(
                      FrameRateMode::downsampling, MediaTime(1001, 30000), MediaTime::invalid()),
                  source),
        frames({ { 0, MediaTime(0, 30000) }, { 2, MediaTime(1001, 30000) },
            { 3, MediaTime(2002, 30000) } }));

    // Output times always rise: a frame at or before the last written one is dropped.
    const std::vector<SourceFrame> repeatedStart = { { MediaTime(0, 25), MediaTime(1, 25) },
        { MediaTime(0, 25), MediaTime(1, 25) }, { MediaTime(1, 25), MediaTime(1, 25) } };
    EXPECT_EQ(run(FrameRateSchedule(
                      FrameRateMode::keepSource, MediaTime::invalid(), MediaTime::invalid()),
                  repeatedStart),
        frames({ { 0, MediaTime(0, 25) }, { 2, MediaTime(1, 25) } }));
    EXPECT_EQ(
        run(FrameRateSchedule(FrameRateMode::upsampling, MediaTime(1, 50), MediaTime::invalid()),
            repeatedStart),
        frames({ { 0, MediaTime(0, 50) }, { 2, MediaTime(2, 50) }, { 2, MediaTime(3, 50) } }));

    // A grid mode without a usable frame duration keeps the source's times.
    FrameRateSchedule noRate(FrameRateMode::upsampling, MediaTime::invalid(), MediaTime::invalid());
    EXPECT_EQ(noRate.mode(), FrameRateMode::keepSource);
}

TEST(FrameRateConverter, HandsBackTheFramesThemselves)
{
    FrameRateConverter<QString> converter(
        FrameRateSchedule(FrameRateMode::upsampling, MediaTime(1, 50), MediaTime::invalid()));
    QStringList written;
    const auto collect = [&](const auto& outputs) {
        for (const auto& output : outputs)
            written << output.frame + QLatin1Char('@') + QString::number(output.time.seconds());
    };
    collect(converter.push(QStringLiteral("a"), MediaTime(0, 25), MediaTime(1, 25)));
    collect(converter.push(QStringLiteral("b"), MediaTime(1, 25), MediaTime(1, 25)));
    collect(converter.push(QStringLiteral("c"), MediaTime(2, 25), MediaTime(1, 25)));
    collect(converter.finish());
    EXPECT_EQ(written, (QStringList { "a@0", "b@0.04", "b@0.06", "c@0.08", "c@0.1" }));
    EXPECT_EQ(converter.schedule().framesScheduled(), 5);
}
