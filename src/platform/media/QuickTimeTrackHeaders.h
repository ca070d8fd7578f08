#pragma once

#include <QString>

#include <map>

namespace platform::media
{

// The "enabled" flag of every track header ('tkhd') of a QuickTime or MP4
// file, by track ID. FFmpeg folds that flag into the "default" disposition,
// which other rules also change, so the flag is read from the file itself.
// Empty when the file has no such boxes or cannot be read.
std::map<int, bool> readQuickTimeTrackEnabledFlags(const QString& path);

} // namespace platform::media
