/*
 * Exercises HeAacEncoder through its public calls: create with a sample rate, channel count, bit
 * rate and HE-AAC v2 flag, then encode in any chunking, then flush. The tests cover refusal
 * messages and the stream description (AudioSpecificConfig bytes, priming, frame size). They check
 * the HeAacStreamPlan split between core and SBR for each offered rate, bit-exact packets however
 * the input is cut, and packet timing that covers all input. A last test checks that NaN or
 * infinite samples still decode through FFmpeg to finite output.
 */
#include "HeAacTestSupport.h"

#include "platform/foundation/Console.h"
#include "platform/media/heaac/HeAacEncoder.h"
#include "platform/media/heaac/HeAacStreamPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform::media;
using heaac_test::pinkNoise;

TEST(HeAacEncoder, RefusesWhatItCannotCodeWithAClearError)
{
    struct Case {
        HeAacConfig config;
        const char* mentions;
    };
    // Each unsupported configuration must yield no encoder, an error in kMediaErrorDomain, and a
    // description containing the listed phrase. The phrase also serves as the trace label.
    const std::vector<Case> cases {
        { { 48000, 6, 128000, false }, "mono and stereo" },
        { { 48000, 3, 128000, false }, "not 3 channels" },
        { { 48000, 0, 64000, false }, "not 0 channels" },
        { { 96000, 2, 64000, true }, "up to 48000 Hz" },
        { { 8000, 2, 32000, false }, "8000 Hz" },
        { { 11025, 1, 32000, false }, "11025 Hz" },
        { { 192000, 2, 128000, false }, "192000 Hz" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        MediaError error;
        EXPECT_EQ(HeAacEncoder::create(c.config, &error), nullptr);
        EXPECT_EQ(error.domain, kMediaErrorDomain);
        EXPECT_TRUE(error.description.contains(QString::fromUtf8(c.mentions)))
            << error.description.toStdString();
    }
}

TEST(HeAacEncoder, CodesMonoInputAskedForAsHeAacV2AsHeAacAndSaysSo)
{
    // The capture collects console output for this scope, so the warning printed during create can
    // be checked afterwards.
    platform::foundation::Console::Capture console;
    MediaError error;
    auto encoder = HeAacEncoder::create({ 48000, 1, 24000, true }, &error);
    ASSERT_NE(encoder, nullptr);
    // Mono input asked for as v2 comes back as plain HE-AAC: no parametric stereo and one output
    // channel.
    EXPECT_FALSE(encoder->parametricStereo());
    EXPECT_EQ(encoder->outputChannels(), 1);
    EXPECT_TRUE(console.contains(
        QStringLiteral("⚠️ HE-AAC v2 needs stereo input; encoding the mono input as HE-AAC")));
}

TEST(HeAacEncoder, DescribesItsStream)
{
    struct Case {
        HeAacConfig config;
        std::vector<uint8_t> audioSpecificConfig;
        int priming;
        int outputChannels;
    };
    // The extra 577 priming samples appear only in the cases that request v2 with stereo input.
    // Frame size is 2048 in every case, and rate and bit rate echo the config.
    const std::vector<Case> cases {
        // Object type 29, mono core at 24 kHz, output 48 kHz.
        { { 48000, 2, 24000, true }, { 0xEB, 0x09, 0x88, 0x00 }, 2048 + 962 + 577, 2 },
        // Object type 5, stereo core.
        { { 48000, 2, 64000, false }, { 0x2B, 0x11, 0x88, 0x00 }, 2048 + 962, 2 },
        { { 44100, 2, 32000, true }, { 0xEB, 0x8A, 0x08, 0x00 }, 2048 + 962 + 577, 2 },
        // Mono: AAC-LC with SBR and PS (absent) sync extensions.
        { { 44100, 1, 32000, false }, { 0x13, 0x88, 0x56, 0xE5, 0xA5, 0x48, 0x00 }, 2048 + 962, 1 },
    };
    for (const Case& c : cases) {
        MediaError error;
        auto encoder = HeAacEncoder::create(c.config, &error);
        ASSERT_NE(encoder, nullptr) << error.description.toStdString();
        EXPECT_EQ(encoder->audioSpecificConfig(), c.audioSpecificConfig);
        EXPECT_EQ(encoder->primingSamples(), c.priming);
        EXPECT_EQ(encoder->outputChannels(), c.outputChannels);
        EXPECT_EQ(encoder->frameSize(), 2048);
        EXPECT_EQ(encoder->sampleRate(), c.config.sampleRate);
        EXPECT_EQ(encoder->bitRate(), c.config.bitRate);
    }
}

// Every bit rate the codec menus offer (and the rates beyond them that a
// stale selection may carry) gets a header whose patches cover the SBR
// range, and the core keeps what SBR and PS leave.
TEST(HeAacEncoder, PlansEveryOfferedBitRate)
{
    using platform::media::heaac::HeAacStreamPlan;
    // Rates are in kbit/s, and v2 also covers 16. Each plan must exist and pass tables.safe(). Its
    // core rate must lie between 8000 bit/s per input channel and the total rate. A v2 plan must
    // code a mono core with strictly less than the total.
    const std::vector<int> heAac { 24, 32, 48, 64, 128, 192, 256, 320 };
    const std::vector<int> heAacV2 { 16, 24, 32, 48, 64, 128, 192, 256, 320 };
    for (int rate : { 44100, 48000 }) {
        for (int channels : { 1, 2 }) {
            for (int kbps : heAac) {
                SCOPED_TRACE(testing::Message() << rate << " " << channels << " " << kbps);
                const auto plan
                    = HeAacStreamPlan::make(rate, channels, kbps * 1000, false, nullptr);
                ASSERT_TRUE(plan.has_value());
                EXPECT_TRUE(plan->tables.safe());
                EXPECT_GE(plan->coreBitRate, 8000 * channels);
                EXPECT_LE(plan->coreBitRate, plan->bitRate);
            }
        }
        for (int kbps : heAacV2) {
            SCOPED_TRACE(testing::Message() << rate << " v2 " << kbps);
            const auto plan = HeAacStreamPlan::make(rate, 2, kbps * 1000, true, nullptr);
            ASSERT_TRUE(plan.has_value());
            EXPECT_TRUE(plan->tables.safe());
            EXPECT_EQ(plan->coreChannels, 1);
            EXPECT_LT(plan->coreBitRate, plan->bitRate);
        }
    }
    // Below the SBR table the core still gets a workable share.
    const auto low = HeAacStreamPlan::make(48000, 2, 16000, false, nullptr);
    ASSERT_TRUE(low.has_value());
    // 16000 is the 8000-per-channel floor for two channels, which here equals the whole requested
    // rate.
    EXPECT_GE(low->coreBitRate, 16000);
}

TEST(HeAacEncoder, PacketsDoNotDependOnHowTheInputIsCut)
{
    const HeAacConfig config { 44100, 2, 48000, false };
    const std::vector<float> input = pinkNoise(44100, 2, 0.6, 0.1f, 11);
    const int frames = static_cast<int>(input.size() / 2);

    MediaError error;
    auto whole = HeAacEncoder::create(config, &error);
    std::vector<HeAacPacket> a = whole->encode(input.data(), frames);
    for (HeAacPacket& p : whole->flush())
        a.push_back(std::move(p));

    auto pieces = HeAacEncoder::create(config, &error);
    std::vector<HeAacPacket> b;
    // The second encoder gets the same input cut into pieces sized by step = step·3 mod 4097 + 1,
    // giving 1, 4, 13, 40, 121, 364, 1093, 3280, 1647, and so on. The cuts therefore land at
    // irregular offsets against the 2048-sample frames, and no piece exceeds 4097.
    for (int done = 0, step = 1; done < frames; step = step * 3 % 4097 + 1) {
        const int n = std::min(step, frames - done);
        for (HeAacPacket& p : pieces->encode(input.data() + static_cast<size_t>(done) * 2, n))
            b.push_back(std::move(p));
        done += n;
    }
    for (HeAacPacket& p : pieces->flush())
        b.push_back(std::move(p));

    // Same packet count, same bytes and same timestamps in order require the output to depend only
    // on the sample sequence, not on how it arrived.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].data, b[i].data) << "packet " << i;
        EXPECT_EQ(a[i].pts, b[i].pts);
    }
}

// Packets follow each other without gaps, start `priming` samples before
// zero, and end only once the last input sample is covered.
TEST(HeAacEncoder, PacketTimesCoverTheWholeInput)
{
    // Zero and one frame check that flush alone emits the packets that the priming span needs.
    for (int frames : { 0, 1, 2048, 5000, 44100 }) {
        for (bool ps : { false, true }) {
            SCOPED_TRACE(testing::Message() << frames << " frames, ps " << ps);
            MediaError error;
            auto encoder = HeAacEncoder::create({ 48000, 2, 32000, ps }, &error);
            const std::vector<float> input = pinkNoise(48000, 2, frames / 48000.0, 0.1f, 3);
            std::vector<HeAacPacket> packets = encoder->encode(input.data(), frames);
            for (HeAacPacket& p : encoder->flush())
                packets.push_back(std::move(p));
            // A second flush must return nothing, because the tail has already been emitted.
            EXPECT_TRUE(encoder->flush().empty());

            const int priming = encoder->primingSamples();
            // Packets needed to cover priming plus input, rounded up to whole 2048-sample frames.
            // For example, with a priming of 3010 and 5000 frames, (5000 + 3010 + 2047) / 2048 = 4
            // packets, the first at pts −3010 and the last ending at 5182.
            const size_t expected = static_cast<size_t>((frames + priming + 2047) / 2048);
            ASSERT_EQ(packets.size(), expected);
            for (size_t j = 0; j < packets.size(); ++j) {
                EXPECT_EQ(packets[j].pts, static_cast<int64_t>(j) * 2048 - priming);
                EXPECT_EQ(packets[j].duration, 2048);
                EXPECT_FALSE(packets[j].data.empty());
            }
            EXPECT_GE(packets.back().pts + packets.back().duration, frames);
        }
    }
}

TEST(HeAacEncoder, CodesNonFiniteSamplesAsSilence)
{
    std::vector<float> input = pinkNoise(48000, 2, 0.5, 0.1f, 4);
    // Interleaved indices 1000…2999 are stereo frames 500…1499. Odd indices (right channel) get
    // NaN and even ones (left channel) get +infinity.
    for (size_t i = 1000; i < 3000; ++i)
        input[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN()
                         : std::numeric_limits<float>::infinity();
    const heaac_test::Encoded encoded = heaac_test::encode({ 48000, 2, 64000, false }, input);
    ASSERT_FALSE(encoded.packets.empty());
    const heaac_test::Decoded decoded = heaac_test::decode(encoded);
    // The decoder must accept every packet and produce only finite samples; levels are not
    // compared.
    EXPECT_EQ(decoded.errors, 0);
    for (float s : decoded.samples)
        ASSERT_TRUE(std::isfinite(s));
}
