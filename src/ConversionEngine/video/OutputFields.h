#pragma once

#include "ConversionEngine/settings/VideoCodec.h"
#include "ConversionEngine/settings/VideoFrameRate.h"

#include "platform/media/AssetTrack.h"

#include <QString>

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

// The source's field order: what the track declares, else what its decoded
// pictures are flagged (the flags a deinterlacer reads under "Make
// Progressive"), with a console line when the pictures had to tell.
platform::media::FieldOrder sourceFieldOrder(
    const platform::media::AssetTrack& track, const QString& path);

// Plans the fields from the source's field order, the output codec and the
// requested frame rate, with a console line when the fields are
// deinterlaced after all or the codec can only flag them.
// `width` and `height` are the output's: H.264 codes fields only up to
// level 4.1 (higher levels allow frames alone), so a bigger picture is
// deinterlaced.
OutputFields planOutputFields(const platform::media::AssetTrack& track,
    platform::media::FieldOrder sourceFields, VideoCodec codec, VideoFrameRate requestedRate,
    int width, int height);

} // namespace ConversionEngine
