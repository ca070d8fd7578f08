/*
 * Zeroes NaN and infinite samples in Float32 audio buffers: zero() scans and rewrites one buffer,
 * and clean() wraps it, warning on the console only for the first buffer that needed it.
 */
#include "ConversionEngine/NonFiniteSamples.h"

#include "platform/foundation/Console.h"

#include <cmath>
#include <cstring>

namespace ConversionEngine
{

using platform::media::SampleBuffer;
using platform::media::SampleFormat;

bool NonFiniteSamples::zero(SampleBuffer& buffer)
{
    // Other buffer kinds, other sample formats and buffers without data are left alone and count
    // as clean.
    if (buffer.kind() != SampleBuffer::Kind::Audio
        || buffer.audioFormat().sampleFormat != SampleFormat::Float32 || !buffer.data())
        return false;
    const size_t count = buffer.byteCount() / sizeof(float);
    // Read first: a clean buffer (nearly all of them) is not copied for writing.
    const auto* samples = reinterpret_cast<const float*>(buffer.data());
    bool any = false;
    for (size_t i = 0; i < count; ++i)
        any |= !std::isfinite(samples[i]);
    if (!any)
        return false;
    auto* writable = reinterpret_cast<float*>(buffer.mutableData());
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(writable[i]))
            writable[i] = 0.0f;
    }
    return true;
}

void NonFiniteSamples::clean(SampleBuffer& buffer)
{
    // found_ is tested after zero(), so every buffer is still cleaned once the warning has been
    // given.
    if (!zero(buffer) || found_)
        return;
    found_ = true;
    platform::foundation::Console::line(
        QStringLiteral("⚠️ The source holds samples that are not finite numbers (NaN or "
                       "infinity) - they are written as silence"));
}

} // namespace ConversionEngine
