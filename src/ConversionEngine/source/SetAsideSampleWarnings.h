#pragma once

#include "platform/media/SampleBuffer.h"

namespace ConversionEngine
{

// The reader writes samples that cannot be sound (NaN, infinity, beyond
// 80 dB above full scale) as silence before anything measures or encodes
// them (platform::media::UnsoundSamples). One conversion's warnings of it:
// one ⚠️ console line for each kind, the first time a buffer tells of it.
class SetAsideSampleWarnings
{
public:
    void note(const platform::media::SampleBuffer& buffer);

private:
    platform::media::UnsoundSamples warned_;
};

} // namespace ConversionEngine
