#pragma once

#include "ConversionEngine/metadata/PendingMetadata.h"
#include "platform/foundation/UserDefaults.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace ConversionEngine
{

// What a metadata item means to the writer.
enum class MetadataMeaning {
    title,
    artist,
    albumName,
    subject, // the genre
    creator, // the composer
    description, // the comments
    creationDate, // the "date" tag: a year, or an ISO 8601 date and time
    creationTime, // the container's creation time (a QDateTime)
    other, // written under its identifier unchanged
};

// One item for the output's container. Items with a common meaning carry the
// common identifier's name ("title", "albumName", "creationDate", ...);
// others carry "org.quorvane." + the editor's key, or a kept source item's
// own identifier.
struct OutputMetadataItem {
    QString identifier;
    MetadataMeaning meaning = MetadataMeaning::other;
    QVariant value;

    bool operator==(const OutputMetadataItem&) const = default;
};

// A metadata item of the source file, as the reader lists it.
struct SourceMetadataItem {
    QString identifier;
    QVariant value;
};

// The items a video output is written with: the source's location, camera,
// lens and exposure items (identifiers containing "location", "gps", "camera",
// "make", "model", "software", "lens", "focal", "aperture", "iso", "exposure"
// or "flash", case-sensitively), then the edited metadata of `pending`.
//
// An edited year becomes the date item; an edited creation date becomes the
// container's creation time, and the date item too only when there is no
// year, so neither silently replaces the other. The creation date is also
// kept for stamping the output file (CreationDateStamp); without one, a date
// left over for an earlier output of the same name is dropped.
//
// Prints the metadata step's console lines; the caller hands the items to the
// writer before it starts writing. The pending entry itself is not touched.
std::vector<OutputMetadataItem> buildOutputMetadata(const PendingMetadataSnapshot& pending,
    const std::vector<SourceMetadataItem>& sourceItems, const QString& inputPath,
    const QString& outputPath,
    platform::foundation::UserDefaults& defaults = platform::foundation::UserDefaults::standard());

} // namespace ConversionEngine
