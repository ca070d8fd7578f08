/*
 * Reads the edit list, media time scale and ID of each track from the boxes of a QuickTime or MP4
 * movie, along with the movie's own time scale. The movie box is walked twice. The first pass
 * finds 'mvhd', so its time scale is known whatever the box order. The second pass visits each
 * 'trak' and looks inside its 'tkhd', 'edts'/'elst' and 'mdia'/'mdhd'. All parsing helpers return
 * zero or an empty list when a box is too short, rather than reading past its size.
 */
#include "support/QuickTimeEditLists.h"

#include "platform/media/QuickTimeBoxes.h"

#include <QByteArray>

namespace testsupport
{

using platform::media::forEachBox;
using platform::media::readBigEndian;
using platform::media::readMovieBox;

namespace
{

// The time scale of a movie or media header ('mvhd', 'mdhd'): after the
// version and flags, two dates of 4 bytes (version 0) or 8 (version 1).
int64_t headerTimeScale(const char* box, int64_t size)
{
    // Less than the version and flags means no time scale; 0 then reads as "unknown".
    if (size < 4)
        return 0;
    // Version 0 example: 4 bytes of version and flags plus two 4-byte dates puts the time scale at
    // offset 12; version 1 puts it at 20.
    const int64_t at = uint8_t(box[0]) == 1 ? 4 + 16 : 4 + 8;
    return size < at + 4 ? 0 : int64_t(readBigEndian(box + at, 4));
}

// The track ID sits where the time scale sits in 'mvhd', after the two dates, so the same offsets
// apply; 0 marks a header too short to hold one.
int trackId(const char* tkhd, int64_t size)
{
    if (size < 4)
        return 0;
    const int64_t at = uint8_t(tkhd[0]) == 1 ? 4 + 16 : 4 + 8;
    return size < at + 4 ? 0 : int(readBigEndian(tkhd + at, 4));
}

// Entries start after 4 bytes of version and flags and a 4-byte entry count. Version 1 entries are
// 20 bytes (8 duration, 8 media time, 4 rate); version 0 entries are 12 bytes.
std::vector<QuickTimeEdit> editEntries(const char* elst, int64_t size)
{
    std::vector<QuickTimeEdit> edits;
    if (size < 8)
        return edits;
    const bool wide = uint8_t(elst[0]) == 1;
    const int64_t entrySize = wide ? 20 : 12;
    const uint64_t count = readBigEndian(elst + 4, 4);
    // Stops at the declared count or at the end of the box, whichever comes first, so a count
    // larger than the box holds yields only the entries that fit.
    for (int64_t at = 8; uint64_t(edits.size()) < count && at + entrySize <= size;
         at += entrySize) {
        QuickTimeEdit edit;
        if (wide) {
            edit.segmentDuration = int64_t(readBigEndian(elst + at, 8));
            edit.mediaTime = int64_t(readBigEndian(elst + at + 8, 8));
        } else {
            edit.segmentDuration = int64_t(readBigEndian(elst + at, 4));
            // The 32-bit media time is sign-extended, so an empty edit's all-ones value reads as
            // -1, the same as in the 64-bit form.
            edit.mediaTime = int64_t(int32_t(uint32_t(readBigEndian(elst + at + 4, 4))));
        }
        // The rate is always the last 4 bytes of an entry: 16 integer and 16 fraction bits, so
        // 0x10000 is normal speed.
        edit.rate = int32_t(uint32_t(readBigEndian(elst + at + entrySize - 4, 4)));
        edits.push_back(edit);
    }
    return edits;
}

} // namespace

std::map<int, QuickTimeTrackTiming> readQuickTimeTrackTimings(QIODevice& file)
{
    std::map<int, QuickTimeTrackTiming> timings;
    const QByteArray movie = readMovieBox(file);
    // Stays 0 when the movie has no 'mvhd'; each track then carries a movie time scale of 0.
    int64_t movieTimeScale = 0;
    forEachBox(movie.constData(), movie.size(),
        [&](const QByteArray& type, const char* box, int64_t size) {
            if (type == "mvhd")
                movieTimeScale = headerTimeScale(box, size);
        });
    forEachBox(movie.constData(), movie.size(),
        [&](const QByteArray& type, const char* trak, int64_t trakSize) {
            if (type != "trak")
                return;
            int id = 0;
            QuickTimeTrackTiming timing;
            timing.movieTimeScale = movieTimeScale;
            forEachBox(
                trak, trakSize, [&](const QByteArray& boxType, const char* box, int64_t size) {
                    if (boxType == "tkhd") {
                        id = trackId(box, size);
                    } else if (boxType == "edts") {
                        forEachBox(box, size,
                            [&](const QByteArray& inner, const char* elst, int64_t elstSize) {
                                if (inner == "elst") {
                                    // Set even when the list holds no readable entries, so an
                                    // empty edit list stays distinct from no edit list. A second
                                    // 'elst' replaces the first.
                                    timing.hasEditList = true;
                                    timing.edits = editEntries(elst, elstSize);
                                }
                            });
                    } else if (boxType == "mdia") {
                        forEachBox(box, size,
                            [&](const QByteArray& inner, const char* mdhd, int64_t mdhdSize) {
                                if (inner == "mdhd")
                                    timing.mediaTimeScale = headerTimeScale(mdhd, mdhdSize);
                            });
                    }
                });
            // Tracks without a usable 'tkhd' ID are left out; a repeated ID keeps the later track.
            if (id > 0)
                timings[id] = std::move(timing);
        });
    return timings;
}

} // namespace testsupport
