#include "Quorvane/mainwindow/ContentView.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

#include <QFileInfo>
#include <QRegularExpression>

// Reading an input's metadata into the editor and handing edits to the engine.

namespace Quorvane
{

using platform::foundation::Console;

void ContentView::readFileMetadata(const QString&)
{
}

QVariantMap ContentView::buildMetadataDictionary() const
{
    QVariantMap metadata;
    auto addText = [&metadata](const char* key, const QString& value) {
        if (!value.isEmpty())
            metadata.insert(QString::fromLatin1(key), value);
    };
    addText("title", metadataTitle_);
    addText("artist", metadataArtist_);
    addText("album", metadataAlbum_);
    addText("genre", metadataGenre_);
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (wholeNumber.match(metadataYear_).hasMatch()) {
        bool fits = false;
        const qint64 year = metadataYear_.toLongLong(&fits);
        if (fits)
            metadata.insert(QStringLiteral("year"), year);
    }
    addText("composer", metadataComposer_);
    addText("albumArtist", metadataAlbumArtist_);
    addText("comments", metadataComments_);

    QDateTime creationDate = QDateTime::currentDateTime();
    if (metadataKeepOriginalDate_) {
        const QVariant original = currentFileMetadata_.value(QStringLiteral("creationDate"));
        if (original.typeId() == QMetaType::QDateTime && original.toDateTime().isValid())
            creationDate = original.toDateTime();
    } else if (metadataUseCustomDate_) {
        creationDate = metadataCustomCreationDate_;
    }
    metadata.insert(QStringLiteral("creationDate"), creationDate);
    metadata.insert(QStringLiteral("writeToFilename"), metadataWriteDateToFilename_);
    return metadata;
}

QFuture<void> ContentView::prepareMetadataForConversion(
    const QString& path, const QVariantMap& metadata)
{
    const QString name = QFileInfo(path).fileName();
    Console::line(QStringLiteral("Preparing metadata for conversion:"));
    Console::line(QStringLiteral("  File: ") + name);
    QStringList entries;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        entries << it.key() + QStringLiteral(": ") + it.value().toString();
    Console::line(
        QStringLiteral("  Metadata: [") + entries.join(QStringLiteral(", ")) + QStringLiteral("]"));
    // A failed store is skipped: the batch still starts, without this entry.
    defaults_.setDictionary(QStringLiteral("pendingMetadata_") + name, metadata);
    return QtFuture::makeReadyFuture();
}

} // namespace Quorvane
