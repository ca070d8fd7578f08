#include "ConversionEngine/levels/NonFiniteSamples.h"

#include "platform/foundation/Console.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ConversionEngine
{

using platform::media::SampleBuffer;
using platform::media::SampleFormat;

namespace
{

constexpr uint32_t kExponentMask = 0x7f800000u;

// Four samples at a time, in the compiler's portable vector type (one SSE2
// or NEON register).
using Lanes = uint32_t __attribute__((vector_size(16)));
constexpr size_t kLanes = sizeof(Lanes) / sizeof(uint32_t);

// A float is NaN or infinite exactly when its exponent bits are all set.
// Every sample of every buffer passes here, so the test runs on four
// samples at once rather than branching on each.
bool containsNonFinite(const uint8_t* bytes, size_t count)
{
    const Lanes mask = Lanes {} + kExponentMask;
    Lanes found {};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Lanes bits;
        std::memcpy(&bits, bytes + i * sizeof(float), sizeof bits);
        found |= (Lanes)((bits & mask) == mask);
    }
    uint32_t any = 0;
    for (size_t lane = 0; lane < kLanes; ++lane)
        any |= found[lane];
    for (; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, bytes + i * sizeof(float), sizeof bits);
        any |= static_cast<uint32_t>((bits & kExponentMask) == kExponentMask);
    }
    return any != 0;
}

} // namespace

bool NonFiniteSamples::zero(SampleBuffer& buffer)
{
    if (buffer.kind() != SampleBuffer::Kind::Audio
        || buffer.audioFormat().sampleFormat != SampleFormat::Float32 || !buffer.data())
        return false;
    const size_t count = buffer.byteCount() / sizeof(float);
    // Read first: a clean buffer (nearly all of them) is not copied for writing.
    if (!containsNonFinite(buffer.data(), count))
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
    if (!zero(buffer) || found_)
        return;
    found_ = true;
    platform::foundation::Console::line(
        QStringLiteral("⚠️ The source holds samples that are not finite numbers (NaN or "
                       "infinity) - they are written as silence"));
}

} // namespace ConversionEngine
