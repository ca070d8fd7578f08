#include "Quorvane/mainwindow/ContentView.h"

#include "ConversionEngine/ConsoleText.h"
#include "Quorvane/core/FileThread.h"
#include "Quorvane/mainwindow/FileMetadataReader.h"
#include "Quorvane/mainwindow/PendingMetadataWriter.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

// Reading an input's metadata into the editor and handing edits to the engine.

namespace Quorvane
{

using platform::foundation::Console;

namespace
{

const QString creationDateKey = QStringLiteral("creationDate");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The entries of `before` whose file `after` no longer lists. A few rows
// deleted from a long list are found in one walk side by side and each
// looked for in what stays (a file listed twice stays while listed once);
// any other change is compared through a hash of the new list.
QStringList filesTakenOut(const QStringList& before, const QStringList& after)
{
    constexpr qsizetype fewRows = 16;
    QStringList taken;
    qsizetype kept = 0;
    for (const QString& file : before) {
        if (kept < after.size() && file == after[kept])
            ++kept;
        else if (taken.size() <= fewRows)
            taken.append(file);
    }
    if (kept == after.size() && taken.size() <= fewRows) {
        taken.removeIf([&after](const QString& file) { return after.contains(file); });
        return taken;
    }
    const QSet<QString> listed(after.cbegin(), after.cend());
    taken.clear();
    for (const QString& file : before) {
        if (!listed.contains(file))
            taken.append(file);
    }
    return taken;
}

// An optional sign followed by digits only, within 64 bits.
std::optional<qint64> yearValue(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString textEntry(const QVariantMap& metadata, const char* key)
{
    const QVariant value = metadata.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

void ContentView::initMetadataHandOff()
{
    metadataWriter_ = std::make_unique<PendingMetadataWriter>(
        defaults_, [](const QString& path) { return readCreationDateOfFile(path); });
    connect(metadataWriter_.get(), &PendingMetadataWriter::creationDatesChanged, this,
        &ContentView::originalCreationDatesChanged);

    // Entries left by an earlier run would land in an unrelated file of the
    // same name (cameras reuse IMG_0001.MOV): start clean. In one write: a
    // crashed large batch leaves thousands, and each write rewrites the file.
    if (const QStringList leftovers = defaults_.keys(PendingMetadataWriter::entryPrefix());
        !leftovers.isEmpty())
        defaults_.remove(leftovers);

    connect(this, &ContentView::fieldChanged, this, [this](Field field) {
        switch (field) {
        case Field::selectedFiles:
            forgetFilesThatLeft();
            break;
        case Field::metadataTitle:
        case Field::metadataArtist:
        case Field::metadataAlbum:
        case Field::metadataGenre:
        case Field::metadataYear:
        case Field::metadataComposer:
        case Field::metadataAlbumArtist:
        case Field::metadataComments:
        case Field::metadataKeepOriginalDate:
        case Field::metadataUseCustomDate:
        case Field::metadataWriteDateToFilename:
        case Field::metadataCustomCreationDate:
            // The editor's controls apply every change while they are shown.
            if (isMetadataEditorExpanded_)
                autoApplyMetadata();
            break;
        default:
            break;
        }
    });
}

// A file that leaves the list takes its hand-off entry along, unless another
// listed file has the same name (they share the entry).
void ContentView::forgetFilesThatLeft()
{
    // Files added at the end leave every file listed: nothing to forget, and
    // no hash of a list that a large request makes grow many times.
    if (selectedFiles_.size() >= filesWithMetadataState_.size()
        && std::equal(filesWithMetadataState_.cbegin(), filesWithMetadataState_.cend(),
            selectedFiles_.cbegin())) {
        filesWithMetadataState_ = selectedFiles_;
        return;
    }
    const QStringList left = filesTakenOut(filesWithMetadataState_, selectedFiles_);
    filesWithMetadataState_ = selectedFiles_;
    if (left.isEmpty())
        return;
    // Only entries that exist are removed, all in one write: clearing a
    // long list must not rewrite the settings file once per file.
    const QStringList stored = defaults_.keys(PendingMetadataWriter::entryPrefix());
    const QSet<QString> storedKeys(stored.cbegin(), stored.cend());
    std::optional<QSet<QString>> listedNames; // made only when an entry may go
    QStringList stale;
    for (const QString& file : std::as_const(left)) {
        metadataWriter_->forgetFile(file);
        const QString key = PendingMetadataWriter::entryKey(file);
        if (!storedKeys.contains(key))
            continue;
        if (!listedNames) {
            listedNames.emplace();
            for (const QString& listed : std::as_const(selectedFiles_))
                listedNames->insert(QFileInfo(listed).fileName());
        }
        if (!listedNames->contains(QFileInfo(file).fileName()))
            stale.append(key);
    }
    if (!stale.isEmpty())
        defaults_.remove(stale);
}

QString ContentView::detectFileFormat(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    static const QHash<QString, QString> labels {
        { QStringLiteral("mp3"), QStringLiteral("MP3 Audio") },
        { QStringLiteral("m4a"), QStringLiteral("M4A Audio") },
        { QStringLiteral("wav"), QStringLiteral("WAV Audio") },
        { QStringLiteral("aiff"), QStringLiteral("AIFF Audio") },
        { QStringLiteral("aif"), QStringLiteral("AIFF Audio") },
        { QStringLiteral("flac"), QStringLiteral("FLAC Audio") },
        { QStringLiteral("mp4"), QStringLiteral("MP4 Video") },
        { QStringLiteral("mov"), QStringLiteral("QuickTime Video") },
        { QStringLiteral("m4v"), QStringLiteral("M4V Video") },
        { QStringLiteral("avi"), QStringLiteral("AVI Video") },
        { QStringLiteral("mkv"), QStringLiteral("MKV Video") },
    };
    return labels.value(extension, QStringLiteral("Unknown Format"));
}

void ContentView::readFileMetadata(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    Console::line(QStringLiteral("Reading metadata from: ") + name);
    const quint64 reading = ++metadataReadingsStarted_;

    // Opening the file happens on a worker; the result is applied here. A
    // result that arrives after this model (the window) is gone is dropped.
    whenFinished(startMetadataReading(path), this,
        [this, path, name, reading](const QFuture<FileMetadataReading>& done) {
            const FileMetadataReading result = done.result();
            if (!result.readable) {
                Console::line(QStringLiteral("Error reading metadata from ") + name
                    + QStringLiteral(": ") + result.error);
            } else {
                if (result.creationDate) {
                    Console::line(QStringLiteral("✅ Found asset creation date: ")
                        + ConversionEngine::consoleDate(*result.creationDate));
                } else {
                    Console::line(QStringLiteral("⚠️ No asset creation date found"));
                }
                metadataWriter_->rememberCreationDate(path, result.creationDate);
            }

            // Only the newest reading asked for is shown: one overtaken by a later
            // one is stale, whether or not the later one has ended (a drop of
            // 10,000 files fills the editor once, not once per file).
            const bool apply = reading == metadataReadingsStarted_;

            QVariantMap metadata = result.metadata;
            if (result.creationDate)
                metadata.insert(creationDateKey, *result.creationDate);
            if (result.readable) {
                if (apply) {
                    setCurrentFileMetadata(metadata);
                    setDetectedFileFormat(detectFileFormat(path));
                    populateMetadataFields();
                }
                Console::line(QStringLiteral("Successfully read metadata: ")
                    + metadata.keys().join(QStringLiteral(", ")));
                Console::line(QStringLiteral("Detected format: ")
                    + (apply ? detectedFileFormat_ : detectFileFormat(path)));
            } else if (apply) {
                setCurrentFileMetadata({});
                populateMetadataFields();
            }
        });
}

std::optional<QDateTime> ContentView::originalCreationDate(const QString& inputPath) const
{
    // With no file listed, the date the editor read last stands in.
    std::optional<QDateTime> date;
    if (inputPath.isEmpty()) {
        const QVariant original = currentFileMetadata_.value(creationDateKey);
        if (original.typeId() == QMetaType::QDateTime)
            date = original.toDateTime();
    } else if (const auto known = metadataWriter_->knownCreationDate(inputPath)) {
        date = *known;
    }
    if (date && date->isValid())
        return date;
    return std::nullopt;
}

void ContentView::populateMetadataFields()
{
    const QVariantMap& metadata = currentFileMetadata_;
    setMetadataTitle(textEntry(metadata, "title"));
    setMetadataArtist(textEntry(metadata, "artist"));
    setMetadataAlbum(textEntry(metadata, "album"));
    setMetadataGenre(textEntry(metadata, "genre"));
    setMetadataComposer(textEntry(metadata, "composer"));
    setMetadataAlbumArtist(textEntry(metadata, "albumArtist"));
    setMetadataComments(textEntry(metadata, "comments"));
    // Items are read as text, so only a stored integer would fill the year.
    const QVariant year = metadata.value(QStringLiteral("year"));
    const bool isInteger = year.typeId() == QMetaType::Int || year.typeId() == QMetaType::LongLong;
    setMetadataYear(isInteger ? QString::number(year.toLongLong()) : QString());
}

QVariantMap ContentView::buildMetadataDictionary() const
{
    QVariantMap dictionary;
    const auto addText = [&dictionary](const char* key, const QString& text) {
        if (!text.isEmpty())
            dictionary.insert(QString::fromLatin1(key), text);
    };
    addText("title", metadataTitle_);
    addText("artist", metadataArtist_);
    addText("album", metadataAlbum_);
    addText("genre", metadataGenre_);
    if (const std::optional<qint64> year = yearValue(metadataYear_))
        dictionary.insert(QStringLiteral("year"), *year);
    addText("composer", metadataComposer_);
    addText("albumArtist", metadataAlbumArtist_);
    addText("comments", metadataComments_);

    QDateTime creationDate = QDateTime::currentDateTime();
    if (metadataKeepOriginalDate_) {
        const QVariant original = currentFileMetadata_.value(creationDateKey);
        if (original.typeId() == QMetaType::QDateTime && original.toDateTime().isValid())
            creationDate = original.toDateTime();
    } else if (metadataUseCustomDate_) {
        creationDate = metadataCustomCreationDate_;
    }
    dictionary.insert(creationDateKey, creationDate);
    dictionary.insert(QStringLiteral("writeToFilename"), metadataWriteDateToFilename_);
    return dictionary;
}

void ContentView::storePendingMetadata(
    const QStringList& files, const QVariantMap& dictionary, std::function<void()> done)
{
    metadataWriter_->store(files, dictionary, metadataKeepOriginalDate_, std::move(done));
}

void ContentView::prepareMetadataForConversion(
    const QString& file, const QVariantMap& dictionary, std::function<void()> done)
{
    storePendingMetadata(QStringList { file }, dictionary, std::move(done));
}

bool ContentView::isStoringPendingMetadata() const
{
    return !metadataWriter_->isIdle();
}

void ContentView::autoApplyMetadata()
{
    if (selectedFiles_.isEmpty())
        return;
    const QVariantMap dictionary = buildMetadataDictionary();
    Console::line(QStringLiteral("🔄 Auto-applying metadata changes to ")
        + QString::number(selectedFiles_.size()) + QStringLiteral(" files:"));
    Console::line(QStringLiteral("   Title: '") + metadataTitle_ + QLatin1Char('\''));
    Console::line(QStringLiteral("   Artist: '") + metadataArtist_ + QLatin1Char('\''));
    Console::line(QStringLiteral("   Album: '") + metadataAlbum_ + QLatin1Char('\''));
    Console::line(QStringLiteral("   Genre: '") + metadataGenre_ + QLatin1Char('\''));
    Console::line(QStringLiteral("   Year: '") + metadataYear_ + QLatin1Char('\''));
    Console::line(QStringLiteral("   Keep Original Date: ") + boolText(metadataKeepOriginalDate_));
    Console::line(
        QStringLiteral("   Write to Filename: ") + boolText(metadataWriteDateToFilename_));
    storePendingMetadata(selectedFiles_, dictionary, [this] {
        Console::line(QStringLiteral("✅ Auto-applied metadata to ")
            + QString::number(selectedFiles_.size()) + QStringLiteral(" files"));
    });
}

void ContentView::toggleMetadataEditor()
{
    setIsMetadataEditorExpanded(!isMetadataEditorExpanded_);
}

} // namespace Quorvane
