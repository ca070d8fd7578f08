/*
 * Checks SbrFrequencyTables::derive against stored reference data in two ways. Each worked example
 * must yield exactly the stored band indices, tables and patch layout. Across whole grids of start
 * and stop indices, two things must match a stored status character for each cell: whether a
 * header is accepted, and whether an accepted result reports itself safe.
 */
#include "platform/media/heaac/SbrFrequencyTables.h"

#include "SbrReferenceData.h"

#include <gtest/gtest.h>

using namespace platform::media::heaac;

namespace
{

// Copies the example's header fields into an SbrHeader; any field not set here keeps its
// default-constructed value.
SbrHeader headerOf(const sbr_reference::Example& e)
{
    SbrHeader header;
    header.startFreq = e.startFreq;
    header.stopFreq = e.stopFreq;
    header.freqScale = e.freqScale;
    header.alterScale = e.alterScale;
    header.noiseBands = e.noiseBands;
    header.xoverBand = e.xover;
    header.limiterBands = e.limiterBands;
    return header;
}

} // namespace

TEST(SbrFrequencyTables, DerivesEveryReferenceExample)
{
    for (const sbr_reference::Example& e : sbr_reference::examples) {
        SCOPED_TRACE(testing::Message()
            << e.fs << " start " << e.startFreq << " stop " << e.stopFreq << " scale "
            << e.freqScale << "/" << e.alterScale << " xover " << e.xover);
        const auto tables = SbrFrequencyTables::derive(e.fs, headerOf(e));
        // An ASSERT ends the whole test at the first example that fails to derive, so the
        // comparisons below never read an empty optional.
        ASSERT_TRUE(tables.has_value());
        EXPECT_EQ(tables->k0, e.k0);
        EXPECT_EQ(tables->k2, e.k2);
        EXPECT_EQ(tables->kx, e.kx);
        EXPECT_EQ(tables->master, e.master);
        EXPECT_EQ(tables->high, e.high);
        EXPECT_EQ(tables->low, e.low);
        EXPECT_EQ(tables->noise, e.noise);
        EXPECT_EQ(tables->patchWidths, e.patchWidths);
        EXPECT_EQ(tables->patchStarts, e.patchStarts);
        EXPECT_EQ(tables->limiter, e.limiter);
        // The reference stores this flag as an integer: 1 means true and any other value false.
        EXPECT_EQ(tables->patchesCoverRange, e.patchesCoverRange == 1);
    }
}

// Which headers the decoder accepts, and which of those leave no band
// uncovered, for every start/stop/scale combination at every SBR rate.
TEST(SbrFrequencyTables, AcceptsAndRejectsAsTheDecoderDoes)
{
    for (const sbr_reference::ValidityGrid& grid : sbr_reference::validityGrids) {
        for (int start = 0; start < 16; ++start) {
            for (int stop = 0; stop < 16; ++stop) {
                SCOPED_TRACE(testing::Message()
                    << grid.fs << " scale " << grid.freqScale << "/" << grid.alterScale << " start "
                    << start << " stop " << stop);
                SbrHeader header;
                header.startFreq = start;
                header.stopFreq = stop;
                header.freqScale = grid.freqScale;
                header.alterScale = grid.alterScale;
                // Status is stored row-major by start, then stop, so start 3 with stop 5 reads
                // character 53. '0' means rejected, '1' accepted and safe, and anything else
                // accepted but not safe.
                const char status = grid.status[start * 16 + stop];
                const auto tables = SbrFrequencyTables::derive(grid.fs, header);
                ASSERT_EQ(tables.has_value(), status != '0');
                if (tables) {
                    EXPECT_EQ(tables->safe(), status == '1');
                }
            }
        }
    }
}
