#pragma once

#include "ConversionEngine/metadata/OutputMetadata.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/MetadataItems.h"

#include <vector>

namespace ConversionEngine
{

// The source file's items as the metadata step looks at them.
std::vector<SourceMetadataItem> sourceMetadataItems(
    const std::vector<platform::media::MetadataItem>& items);

// The items handed to the writer:
// - common meanings go under the writer's common identifiers; the date item
//   (a year, or a date and time as ISO text) under its creation date;
// - the creation time goes under the container's raw "creation_time" tag, so
//   that a year in the date tag is not replaced by the full date;
// - a kept source item goes under the key the source file had it under
//   ("location", "com.apple.quicktime.make"), which the muxer takes back;
// - anything else ("org.quorvane." keys) under its identifier unchanged.
std::vector<platform::media::WriterMetadataItem> writerMetadataItems(
    const std::vector<OutputMetadataItem>& items,
    const std::vector<platform::media::MetadataItem>& sourceItems);

} // namespace ConversionEngine
