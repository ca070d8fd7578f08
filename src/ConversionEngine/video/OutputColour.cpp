/*
 * Picks the matrix a video output's pixels are converted to and the complete set of tags written
 * for them, from the source track's colour facts and the output height. sourceColour gathers those
 * facts, and outputColour infers a matrix when the source names none. It then converts to BT.709
 * only when non-HDR standard-definition material is scaled above 576 lines; otherwise it keeps the
 * matrix. tagsFor fills in primaries and transfer from a matrix; any that the source names itself
 * override them.
 */
#include "ConversionEngine/video/OutputColour.h"

namespace ConversionEngine
{

namespace
{

constexpr int standardDefinitionLines = 576;

bool isStandardDefinitionMatrix(AVColorSpace matrix)
{
    // These are the two BT.601 matrices.
    return matrix == AVCOL_SPC_SMPTE170M || matrix == AVCOL_SPC_BT470BG;
}

bool isNamedMatrix(AVColorSpace matrix)
{
    // Unspecified, reserved, RGB and out-of-range values count as naming nothing, which makes
    // outputColour infer a matrix.
    return matrix != AVCOL_SPC_UNSPECIFIED && matrix != AVCOL_SPC_RESERVED
        && matrix != AVCOL_SPC_RGB && matrix < AVCOL_SPC_NB;
}

bool isHdr(const SourceColour& source)
{
    return source.primaries == AVCOL_PRI_BT2020
        && (source.transfer == AVCOL_TRC_SMPTE2084 || source.transfer == AVCOL_TRC_ARIB_STD_B67);
}

// The primaries and transfer that go with a matrix, for tags the source left out.
platform::media::ColorDescription tagsFor(AVColorSpace matrix, int height)
{
    platform::media::ColorDescription tags;
    tags.matrix = matrix;
    // For BT.601, a height of exactly 576 gets the BT470BG primaries and any other height gets
    // SMPTE170M. The default branch gives BT.709 tags to every other matrix.
    switch (matrix) {
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT470BG:
        // 625-line material was made with the EBU primaries, 525-line with SMPTE C.
        tags.primaries
            = height == standardDefinitionLines ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
        tags.transfer = AVCOL_TRC_SMPTE170M;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        tags.primaries = AVCOL_PRI_BT2020;
        tags.transfer = AVCOL_TRC_BT2020_10;
        break;
    default:
        tags.primaries = AVCOL_PRI_BT709;
        tags.transfer = AVCOL_TRC_BT709;
        break;
    }
    return tags;
}

} // namespace

SourceColour sourceColour(const platform::media::AssetTrack& track)
{
    return { track.colorPrimaries, track.colorTransfer, track.colorSpace, track.colorRange,
        track.height };
}

OutputColour outputColour(const platform::media::AssetTrack& track, int outputHeight)
{
    return outputColour(sourceColour(track), outputHeight);
}

OutputColour outputColour(const SourceColour& source, int outputHeight)
{
    OutputColour colour;
    // 576 lines or fewer counts as standard definition, and that includes a height of 0.
    const bool standardDefinition = source.height <= standardDefinitionLines;
    // For example, untagged 720×480 gets SMPTE170M, untagged 1920×1080 gets BT709, and untagged
    // BT.2020 with PQ gets BT2020_NCL.
    colour.sourceMatrix = isNamedMatrix(source.matrix)
        ? source.matrix
        : (isHdr(source) ? AVCOL_SPC_BT2020_NCL
                         : (standardDefinition ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709));
    // Any range other than full, including unspecified, is written as limited.
    const AVColorRange range
        = source.range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;

    // The pixels change matrix here, so the source's own primaries and transfer are dropped and
    // every tag is BT.709.
    if (!isHdr(source) && isStandardDefinitionMatrix(colour.sourceMatrix)
        && outputHeight > standardDefinitionLines) {
        colour.matrix = AVCOL_SPC_BT709;
        colour.tags = tagsFor(AVCOL_SPC_BT709, outputHeight);
        colour.tags.range = range;
        return colour;
    }

    colour.matrix = colour.sourceMatrix;
    // The source height is used, so 576-line material gets the EBU primaries; named source tags
    // below then override the filled ones.
    colour.tags = tagsFor(colour.matrix, source.height);
    if (source.primaries != AVCOL_PRI_UNSPECIFIED && source.primaries != AVCOL_PRI_RESERVED
        && source.primaries != AVCOL_PRI_RESERVED0)
        colour.tags.primaries = source.primaries;
    if (source.transfer != AVCOL_TRC_UNSPECIFIED && source.transfer != AVCOL_TRC_RESERVED
        && source.transfer != AVCOL_TRC_RESERVED0)
        colour.tags.transfer = source.transfer;
    colour.tags.range = range;
    return colour;
}

} // namespace ConversionEngine
