#pragma once

#include "platform/media/AssetReader.h"

namespace ConversionEngine
{

// When `reader` read a file that ends before its media data (a recording cut
// off, a partial download) as far as it goes, says so on the console: the
// output holds what the file held, and the line tells how much that was.
void announceCutShortSource(const platform::media::AssetReader& reader);

} // namespace ConversionEngine
