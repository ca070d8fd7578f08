#pragma once

#include "platform/media/AssetTrack.h"
#include "platform/media/VideoOutputSettings.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace ConversionEngine
{

// The colour of a video output's pixels and the tags that describe them.
struct OutputColour {
    // What the source's pixels are: its own matrix, or the usual one for its
    // size when it names none (BT.601 at 576 lines or fewer, else BT.709).
    AVColorSpace sourceMatrix = AVCOL_SPC_UNSPECIFIED;
    // What the output's pixels are converted to.
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    // Written into the output: primaries, transfer, matrix and range, all set.
    platform::media::ColorDescription tags;
};

// The source's colour facts, as its track states them.
struct SourceColour {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    int height = 0; // stored picture lines
};

SourceColour sourceColour(const platform::media::AssetTrack& track);

// Decides the output's colour from the source track and the output height:
// - HDR (BT.2020 primaries with PQ or HLG) keeps its primaries, transfer and
//   matrix; nothing is converted or tone mapped.
// - Standard definition (BT.601, or untagged at 576 lines or fewer) scaled
//   above 576 lines is converted to BT.709 and tagged so.
// - Anything else keeps its matrix; tags it does not name are filled in
//   from its matrix.
OutputColour outputColour(const SourceColour& source, int outputHeight);
OutputColour outputColour(const platform::media::AssetTrack& track, int outputHeight);

} // namespace ConversionEngine
