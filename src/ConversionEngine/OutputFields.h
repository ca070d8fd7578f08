#pragma once

#include "ConversionEngine/VideoCodec.h"
#include "ConversionEngine/VideoFrameRate.h"

#include "platform/media/AssetTrack.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace ConversionEngine
{

// What becomes of an interlaced source's fields when no deinterlacing was
// asked for ("Keep Original").
struct OutputFields {
    // AV_FIELD_TB or AV_FIELD_BT: the output's frames stay woven and are
    // flagged so (and coded as fields where the codec can). Otherwise the
    // output is progressive, as today.
    AVFieldOrder order = AV_FIELD_UNKNOWN;
    // A change of frame rate repeats or drops woven frames, which breaks the
    // field order: the pictures are deinterlaced first.
    bool deinterlaceFirst = false;
};

// Plans the fields from the order the source track declares, the output
// codec and the requested frame rate, with a console line when the fields
// are deinterlaced after all or the codec can only flag them.
OutputFields planOutputFields(
    const platform::media::AssetTrack& track, VideoCodec codec, VideoFrameRate requestedRate);

} // namespace ConversionEngine
