/*
 * Reads the editor's hand-off entry for an input as raw bytes plus a decoded dictionary. It later
 * removes the entry only when those bytes are still exactly what is stored.
 */
#include "ConversionEngine/metadata/PendingMetadata.h"

#include "ConversionEngine/PathText.h"

namespace ConversionEngine
{

using platform::foundation::UserDefaults;

QString PendingMetadata::key(const QString& inputPath)
{
    return QStringLiteral("pendingMetadata_") + lastPathComponent(inputPath);
}

PendingMetadataSnapshot PendingMetadata::readSnapshot(
    const QString& inputPath, UserDefaults& defaults)
{
    PendingMetadataSnapshot snapshot;
    snapshot.key = key(inputPath);
    snapshot.storedData = defaults.data(snapshot.key);
    // The dictionary is decoded only when raw bytes exist, so an absent entry leaves both fields
    // empty.
    if (snapshot.storedData)
        snapshot.dictionary = defaults.dictionary(snapshot.key);
    return snapshot;
}

bool PendingMetadata::removeIfUnchanged(
    const PendingMetadataSnapshot& snapshot, UserDefaults& defaults)
{
    if (!snapshot.dictionary || !snapshot.storedData)
        return false;
    // Comparing the stored bytes rather than decoded dictionaries detects any rewrite by the
    // editor since the snapshot was taken.
    if (defaults.data(snapshot.key) != snapshot.storedData)
        return false;
    return defaults.remove(snapshot.key);
}

} // namespace ConversionEngine
