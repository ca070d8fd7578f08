#include "HeAacTestSupport.h"

#include "platform/media/HeAacStreamPlan.h"
#include "platform/media/SbrEncoder.h"

#include <gtest/gtest.h>

using namespace platform::media::heaac;

namespace
{

// Bit 2 of a frame without header: bs_header_flag, bs_data_extra, bs_coupling.
int couplingBit(const BitWriter& payload)
{
    EXPECT_EQ(payload.bytes()[0] >> 7, 0); // no header
    return (payload.bytes()[0] >> 5) & 1;
}

// How many of 20 frames an encoder for `plan` codes as a coupled pair.
int coupledFrames(const HeAacStreamPlan& plan, const std::vector<float>& interleaved)
{
    SbrEncoder encoder(plan.sbr, plan.tables);
    std::vector<float> left, right;
    for (size_t i = 0; i < interleaved.size(); i += 2) {
        left.push_back(interleaved[i]);
        right.push_back(interleaved[i + 1]);
    }
    const float* planar[] = { left.data(), right.data() };
    encoder.analyse(planar, static_cast<int>(left.size()));
    int coupled = 0;
    for (int j = 1; j <= 20; ++j)
        coupled += couplingBit(encoder.encodeFrame(j));
    return coupled;
}

} // namespace

// A pair whose channels share their spectral shape is coded as level plus
// balance, which is shorter; a set-up that codes left and right separately
// never couples.
TEST(SbrEncoder, CouplesChannelsWhenThatIsShorter)
{
    const auto plan = HeAacStreamPlan::make(48000, 2, 32000, false, nullptr);
    ASSERT_TRUE(plan && plan->sbr.allowCoupling);
    std::vector<float> shared = heaac_test::pinkNoise(48000, 2, 1.0, 0.1f, 1);
    for (size_t i = 0; i < shared.size(); i += 2)
        shared[i + 1] = 0.5f * shared[i];
    EXPECT_EQ(coupledFrames(*plan, shared), 20);

    const auto separate = HeAacStreamPlan::make(48000, 2, 96000, false, nullptr);
    ASSERT_TRUE(separate && !separate->sbr.allowCoupling);
    EXPECT_EQ(coupledFrames(*separate, shared), 0);
}
