/*
 * Finds non-finite and oversized samples in decoded float or double audio frames and zeroes them.
 * silence works out the frame's layout and sample type. silencePlanes first scans the planes
 * read-only; only when it finds something does it make the frame writable, rewrite every plane and
 * OR together what each plane held.
 */
#include "platform/media/UnsoundSamples.h"

#include "platform/media/SampleMagnitude.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <cstddef>
#include <new>

namespace platform::media
{

namespace
{

bool holdsUnsound(const float* samples, size_t count)
{
    return anySampleBeyond(samples, count, UnsoundSamples::largestSample);
}

bool holdsUnsound(const double* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // False for NaN as well.
        if (!(std::fabs(samples[i]) <= UnsoundSamples::largestSample))
            return true;
    }
    return false;
}

template <typename Sample> UnsoundSamples silenceEach(Sample* samples, size_t count)
{
    UnsoundSamples found;
    for (size_t i = 0; i < count; ++i) {
        const Sample value = samples[i];
        // Non-finite values are tested first, so a NaN or infinity counts as notFinite and never
        // as tooLarge.
        if (!std::isfinite(value)) {
            found.notFinite = true;
            samples[i] = 0;
        } else if (std::fabs(value) > UnsoundSamples::largestSample) {
            found.tooLarge = true;
            samples[i] = 0;
        }
    }
    return found;
}

template <typename Sample> UnsoundSamples silencePlanes(AVFrame& frame, int planes, size_t count)
{
    bool holds = false;
    // The read-only scan stops at the first plane holding an unsound sample.
    for (int plane = 0; plane < planes && !holds; ++plane)
        holds = holdsUnsound(reinterpret_cast<const Sample*>(frame.extended_data[plane]), count);
    if (!holds)
        return {};
    // A decoder may keep a reference to the frame's samples.
    if (av_frame_make_writable(&frame) < 0)
        throw std::bad_alloc();
    UnsoundSamples found;
    // Every plane is rewritten, not only the one that tripped the scan, because the scan stopped
    // early.
    for (int plane = 0; plane < planes; ++plane)
        found |= silenceEach(reinterpret_cast<Sample*>(frame.extended_data[plane]), count);
    return found;
}

} // namespace

UnsoundSamples UnsoundSamples::silence(AVFrame& frame)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const int channels = frame.ch_layout.nb_channels;
    // Integer formats, a frame with no channels or no samples, and a frame without data all report
    // nothing found.
    if ((packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_DBL) || channels <= 0
        || frame.nb_samples <= 0 || !frame.extended_data)
        return {};
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int planes = planar ? channels : 1;
    // For example, packed stereo with 1024 samples gives 1 plane of 2048 values; planar stereo
    // gives 2 planes of 1024.
    const size_t count = size_t(frame.nb_samples) * size_t(planar ? 1 : channels);
    if (packed == AV_SAMPLE_FMT_FLT)
        return silencePlanes<float>(frame, planes, count);
    return silencePlanes<double>(frame, planes, count);
}

} // namespace platform::media
