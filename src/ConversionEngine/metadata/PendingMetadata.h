#pragma once

#include "platform/foundation/UserDefaults.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ConversionEngine
{

// The metadata the main window's editor left for one input file, under
// "pendingMetadata_" + the input's file name, as read when its conversion
// was asked for.
struct PendingMetadataSnapshot {
    QString key;
    // The entry's stored bytes; none when there was no entry.
    std::optional<QByteArray> storedData;
    // The edited metadata, when the entry held a dictionary with text keys.
    std::optional<QVariantMap> dictionary;
};

// The hand-off entry is read before a conversion's work starts (on the GUI
// thread, where the editor writes it) and removed only once the output is
// written, and only if the editor has not rewritten it meanwhile: a failed
// conversion keeps the user's edits for a retry, and edits made during a
// conversion are kept for the next one.
class PendingMetadata
{
public:
    static QString key(const QString& inputPath);

    static PendingMetadataSnapshot readSnapshot(const QString& inputPath,
        platform::foundation::UserDefaults& defaults
        = platform::foundation::UserDefaults::standard());

    // Removes the entry when it was a readable dictionary and still holds
    // exactly what was read. An unreadable entry stays. True when removed.
    static bool removeIfUnchanged(const PendingMetadataSnapshot& snapshot,
        platform::foundation::UserDefaults& defaults
        = platform::foundation::UserDefaults::standard());
};

} // namespace ConversionEngine
