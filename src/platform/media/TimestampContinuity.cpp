#include "platform/media/TimestampContinuity.h"

#include "platform/foundation/Console.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace platform::media
{

namespace
{

constexpr int64_t backwardSlack = AV_TIME_BASE / 10;
constexpr auto forwardLimit = static_cast<int64_t>(timestampJumpLimitSeconds * AV_TIME_BASE);

QString secondsText(int64_t time)
{
    return QString::number(double(time) / AV_TIME_BASE, 'f', 1) + QStringLiteral(" s");
}

// As a break in the sound's clock is announced where the format keeps it.
// `at` is the place in the recording, from its start, not the clock's time.
void announceJoin(int64_t jump, int64_t at)
{
    foundation::Console::line(
        QStringLiteral("⚠️ Timestamps jump %1 by %2 after %3: the joined "
                       "recording carries on without a gap")
            .arg(jump < 0 ? QStringLiteral("back") : QStringLiteral("forward"),
                secondsText(std::abs(jump)), secondsText(at)));
}

} // namespace

TimestampContinuity::TimestampContinuity(const AVFormatContext* context)
    : enabled_(context && context->iformat && (context->iformat->flags & AVFMT_TS_DISCONT))
    , start_(context && context->start_time != AV_NOPTS_VALUE ? context->start_time : 0)
{
}

void TimestampContinuity::mend(AVPacket& packet, const AVStream& stream)
{
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (!enabled_ || stamp == AV_NOPTS_VALUE)
        return;
    const int64_t time = av_rescale_q(stamp, stream.time_base, AV_TIME_BASE_Q);
    const int64_t duration
        = packet.duration > 0 ? av_rescale_q(packet.duration, stream.time_base, AV_TIME_BASE_Q) : 0;

    // Where the packet ends when shown: a reordered picture's decoding time
    // runs ahead of it.
    const int64_t shownEnd
        = (packet.pts != AV_NOPTS_VALUE ? av_rescale_q(packet.pts, stream.time_base, AV_TIME_BASE_Q)
                                        : time)
        + duration;

    const auto found = streams_.find(stream.index);
    if (found == streams_.end()) {
        streams_[stream.index] = StreamState { 0, time, time + duration, shownEnd };
    } else {
        StreamState& state = found->second;
        if (time < state.time - backwardSlack || time > state.end + forwardLimit) {
            // The first stream to enter a recording decides where it starts.
            if (state.recording + 1 == offsets_.size()) {
                // The recording left ends where the last of its streams does.
                int64_t recordingEnd = state.shownEnd;
                for (const auto& [index, other] : streams_)
                    if (other.recording == state.recording)
                        recordingEnd = std::max(recordingEnd, other.shownEnd);
                offsets_.push_back(offsets_.back() + state.end - time);
                announceJoin(
                    time - state.end, recordingEnd + offsets_[offsets_.size() - 2] - start_);
            }
            ++state.recording;
            state.shownEnd = shownEnd;
        }
        state.time = time;
        state.end = time + duration;
        state.shownEnd = std::max(state.shownEnd, shownEnd);
    }

    const int64_t offset = offsets_[streams_[stream.index].recording];
    if (offset == 0)
        return;
    const int64_t shift = av_rescale_q(offset, AV_TIME_BASE_Q, stream.time_base);
    if (packet.pts != AV_NOPTS_VALUE)
        packet.pts += shift;
    if (packet.dts != AV_NOPTS_VALUE)
        packet.dts += shift;
}

} // namespace platform::media
