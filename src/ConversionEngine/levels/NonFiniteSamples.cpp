/*
 * Removes NaN and infinity from 32-bit float audio buffers. zero checks the buffer's kind and
 * format and scans it read-only, and it writes zeros only when something was found. clean calls
 * zero and warns once, remembering that in found_.
 */
#include "ConversionEngine/levels/NonFiniteSamples.h"

#include "platform/foundation/Console.h"
#include "platform/media/SampleMagnitude.h"

#include <cfloat>

namespace ConversionEngine
{

using platform::media::SampleBuffer;
using platform::media::SampleFormat;

bool NonFiniteSamples::zero(SampleBuffer& buffer)
{
    if (buffer.kind() != SampleBuffer::Kind::Audio
        || buffer.audioFormat().sampleFormat != SampleFormat::Float32 || !buffer.data())
        return false;
    // Counting floats over the whole byte count covers every channel and frame, whatever the
    // layout.
    const size_t count = buffer.byteCount() / sizeof(float);
    // Read first: a clean buffer (nearly all of them) is not copied for writing.
    if (!platform::media::anySampleBeyond(
            reinterpret_cast<const float*>(buffer.data()), count, FLT_MAX))
        return false;
    return platform::media::zeroSamplesBeyond(
        reinterpret_cast<float*>(buffer.mutableData()), count, FLT_MAX);
}

void NonFiniteSamples::clean(SampleBuffer& buffer)
{
    // zero runs on every buffer, even after the warning, so later buffers are cleaned too; only
    // the console line is printed once.
    if (!zero(buffer) || found_)
        return;
    found_ = true;
    platform::foundation::Console::line(
        QStringLiteral("⚠️ The source holds samples that are not finite numbers (NaN or "
                       "infinity) - they are written as silence"));
}

} // namespace ConversionEngine
