#pragma once

#include "platform/media/AssetFileType.h"
#include "platform/media/AudioOutputSettings.h"

#include <QStringList>

namespace ConversionEngine
{

// What the output's encoder cannot take, settled before the writer exists so
// a conversion that can be written is not refused with an encoder's error.
namespace EncoderLimits
{

// Moves `settings` to what its codec can code, and returns one ⚠️ console
// line per change:
// - HE-AAC v2 of a mono source becomes HE-AAC, which is what it is coded as;
// - a kept source rate the codec cannot code (AAC above 96 kHz or off its
//   list of rates; HE-AAC below 16 kHz or without a set-up for the rate;
//   HE-AAC v2 above 48 kHz) gives way to `chosenRate`;
// - an AAC bit rate (the one set, or the default) above the most the encoder
//   codes at that rate and channel count, and an HE-AAC bit rate it cannot
//   code there, move to the nearest one it can.
// What no change can fix (HE-AAC with more than two channels) is left for the
// writer to refuse.
QStringList fit(platform::media::AudioOutputSettings& settings, int chosenRate);

// Why a writer of `fileType` refused an input with `settings`, as the user is
// told. What the encoder cannot code is a limit a user can act on (HE-AAC
// takes at most two channels and HE-AAC v2 at most 48 kHz): it is named. Any
// other refusal is a pairing or a value the settings should never have
// offered.
QString refusal(
    const platform::media::AudioOutputSettings& settings, platform::media::AssetFileType fileType);

} // namespace EncoderLimits

} // namespace ConversionEngine
