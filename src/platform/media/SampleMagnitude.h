#pragma once

#include <cstddef>

namespace platform::media
{

// Whether any of `count` float samples is larger in magnitude than `limit`
// (a finite, non-negative value), NaN or infinite. With FLT_MAX as the limit
// this finds exactly the samples that are not finite numbers.
bool anySampleBeyond(const float* samples, size_t count, float limit);

// Sets every such sample to 0; returns whether there was one.
bool zeroSamplesBeyond(float* samples, size_t count, float limit);

} // namespace platform::media
