#pragma once

#include "platform/media/AssetTrack.h"
#include "platform/media/MediaInput.h"

#include <map>

namespace platform::media
{

// How the container family decides a few track facts.
struct ContainerTraits {
    bool quickTime = false; // MOV/MP4/M4A: tags are sample-entry codes, 'tkhd' flags apply
    QString tagKeySpace; // key space of the tags ("udta", "itsk", "riff", ...)
    std::map<int, bool> enabledFlags; // 'tkhd' enabled flags by track ID
};

ContainerTraits containerTraits(const MediaInput& input, const QString& path);

// The texts a format description gives colour values under
// (FormatExtension::colorPrimaries, transferFunction, yCbCrMatrix); empty
// for a value it has no text for.
QString primariesText(AVColorPrimaries value);
QString transferText(AVColorTransferCharacteristic value);
QString matrixText(AVColorSpace value);

// The description of one usable audio or video stream (isUsableMediaStream).
AssetTrack describeTrack(
    const MediaInput& input, const AVStream* stream, const ContainerTraits& traits);

} // namespace platform::media
