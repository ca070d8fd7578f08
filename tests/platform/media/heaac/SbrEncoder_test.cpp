#include "HeAacTestSupport.h"

#include "platform/media/heaac/HeAacStreamPlan.h"
#include "platform/media/heaac/SbrEncoder.h"

#include <gtest/gtest.h>

using namespace platform::media::heaac;

namespace
{

// Runs `encoder` over planar input as the stream encoder does: the frame of
// packet j is coded once input up to frame j + 1 has been analysed.
std::vector<BitWriter> run(
    SbrEncoder& encoder, const std::vector<std::vector<float>>& planar, int packets)
{
    std::vector<BitWriter> payloads;
    for (int j = 0; j < packets; ++j) {
        std::vector<const float*> frame;
        for (const auto& channel : planar)
            frame.push_back(channel.data() + 2048 * j);
        encoder.analyse(frame.data(), 2048);
        if (j > 0)
            payloads.push_back(encoder.encodeFrame(j));
    }
    return payloads;
}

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
    std::vector<std::vector<float>> planar(2);
    for (size_t i = 0; i < interleaved.size(); i += 2) {
        planar[0].push_back(interleaved[i]);
        planar[1].push_back(interleaved[i + 1]);
    }
    int coupled = 0;
    for (const BitWriter& payload : run(encoder, planar, 21))
        coupled += couplingBit(payload);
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

// A steady signal gets one envelope per frame; a frame in which the high band
// starts in the middle gets more, so that the onset is not smeared back.
TEST(SbrEncoder, SplitsFramesAtHighBandOnsets)
{
    const auto plan = HeAacStreamPlan::make(48000, 1, 48000, false, nullptr);
    ASSERT_TRUE(plan.has_value());
    SbrEncoder encoder(plan->sbr, plan->tables);
    std::vector<float> input = heaac_test::pinkNoise(48000, 1, 0.5, 0.01f, 3);
    const std::vector<float> burst = heaac_test::multiTone(48000, 1, 0.5, { 11000, 12500 }, 0.2f);
    // Packet 5 covers encoder slots 32·4 − 6 … 32·4 + 25; the burst starts at
    // its slot 16.
    const int onset = 64 * (32 * 4 - 6 + 16);
    for (size_t i = static_cast<size_t>(onset); i < input.size(); ++i)
        input[i] += burst[i];
    const std::vector<BitWriter> payloads = run(encoder, { input }, 11);
    auto envelopes = [&](int packet) {
        const BitWriter& payload = payloads[static_cast<size_t>(packet - 1)];
        // bs_header_flag, bs_data_extra, bs_frame_class (2), tmp (2): 2^tmp envelopes.
        EXPECT_EQ(payload.bytes()[0] >> 7, 0);
        EXPECT_EQ((payload.bytes()[0] >> 4) & 3, 0); // FIXFIX
        return 1 << ((payload.bytes()[0] >> 2) & 3);
    };
    // (Packet 1 starts before the signal: its onset is a transient too.)
    for (int j = 2; j <= 4; ++j)
        EXPECT_EQ(envelopes(j), 1) << "packet " << j;
    EXPECT_GE(envelopes(5), 2);
    for (int j = 6; j <= 10; ++j)
        EXPECT_EQ(envelopes(j), 1) << "packet " << j;
}
