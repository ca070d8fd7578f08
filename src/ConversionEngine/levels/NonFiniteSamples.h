#pragma once

#include "platform/media/SampleBuffer.h"

namespace ConversionEngine
{

// Float sources can hold NaN or ±infinity (a broken plug-in, a damaged
// file). No level stage can measure or scale them and encoders either fail
// on them or write silence for the whole file, so each becomes 0 before
// anything else sees the samples.
class NonFiniteSamples
{
public:
    // Replaces every non-finite sample of a 32-bit float audio buffer by 0 in
    // place; returns whether there was one. Other buffers pass unchanged.
    static bool zero(platform::media::SampleBuffer& buffer);

    // As zero(), and prints one ⚠️ console line for the first buffer that
    // held such samples.
    void clean(platform::media::SampleBuffer& buffer);

    bool found() const { return found_; }

private:
    bool found_ = false;
};

} // namespace ConversionEngine
