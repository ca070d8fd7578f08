// Samples beyond a magnitude are found and zeroed wherever they stand in a
// buffer (the test runs on blocks of four with a remainder), and nothing else is.

#include "platform/media/SampleMagnitude.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace platform::media;
using limits = std::numeric_limits<float>;

TEST(SampleMagnitude, EachValueIsJudgedAgainstTheLimitAtEveryPosition)
{
    struct Value {
        float value;
        float limit;
        bool beyond;
    };
    const float limit = 1e4f;
    const Value values[] = {
        { limit, limit, false },
        { -limit, limit, false },
        { std::nextafter(limit, limits::infinity()), limit, true },
        { -std::nextafter(limit, limits::infinity()), limit, true },
        { 1e20f, limit, true },
        { -1e20f, limit, true },
        { limits::quiet_NaN(), limit, true },
        { -limits::quiet_NaN(), limit, true },
        { limits::infinity(), limit, true },
        { -limits::infinity(), limit, true },
        { -0.0f, limit, false },
        { limits::denorm_min(), limit, false },
        // With the largest float as the limit only what is not a number is beyond.
        { limits::max(), FLT_MAX, false },
        { -limits::max(), FLT_MAX, false },
        { limits::infinity(), FLT_MAX, true },
        { limits::signaling_NaN(), FLT_MAX, true },
    };
    constexpr size_t length = 11; // two blocks of four and a remainder of three
    for (const Value& special : values) {
        for (size_t position = 0; position < length; ++position) {
            SCOPED_TRACE(testing::Message()
                << special.value << " against " << special.limit << " at " << position);
            std::vector<float> samples(length, 0.25f);
            samples[position] = special.value;
            EXPECT_EQ(anySampleBeyond(samples.data(), length, special.limit), special.beyond);
            EXPECT_EQ(zeroSamplesBeyond(samples.data(), length, special.limit), special.beyond);
            for (size_t i = 0; i < length; ++i) {
                if (i != position) {
                    ASSERT_EQ(samples[i], 0.25f);
                }
            }
            EXPECT_EQ(samples[position], special.beyond ? 0.0f : special.value);
        }
    }
}

} // namespace
