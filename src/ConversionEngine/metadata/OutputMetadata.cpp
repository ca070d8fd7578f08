/*
 * Turns the source file's metadata and the editor's pending edits into the ordered list of items a
 * video output is written with. Kept source items come first, chosen by a case-sensitive substring
 * match on their identifiers. The edited dictionary is then walked key by key, with year and
 * creationDate resolved up front because each decides how the other is written. An edited creation
 * date is also handed to CreationDateStamp, and any stamp left for an earlier output of the same
 * name is discarded before the edits are read.
 */
#include "ConversionEngine/metadata/OutputMetadata.h"

#include "ConversionEngine/ConsoleText.h"
#include "ConversionEngine/PathText.h"
#include "ConversionEngine/metadata/CreationDateStamp.h"
#include "platform/foundation/Console.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <optional>

namespace ConversionEngine
{

namespace
{

using platform::foundation::Console;

bool isPreserved(const QString& identifier)
{
    // This is a substring match, not a whole-word match: "com.apple.quicktime.make" is kept
    // because it contains "make", and any identifier containing "iso" or "model" anywhere is kept
    // too.
    static const std::array<QString, 12> kept
        = { QStringLiteral("location"), QStringLiteral("gps"), QStringLiteral("camera"),
              QStringLiteral("make"), QStringLiteral("model"), QStringLiteral("software"),
              QStringLiteral("lens"), QStringLiteral("focal"), QStringLiteral("aperture"),
              QStringLiteral("iso"), QStringLiteral("exposure"), QStringLiteral("flash") };
    return std::any_of(kept.begin(), kept.end(),
        [&](const QString& part) { return identifier.contains(part, Qt::CaseSensitive); });
}

bool hasValue(const QVariant& value)
{
    // An invalid or null variant counts as no value, so such items are skipped rather than written
    // empty.
    return value.isValid() && !value.isNull();
}

// Editor keys written as text items with a common meaning.
std::optional<MetadataMeaning> textMeaning(const QString& key)
{
    // Exact, case-sensitive key match; appendEdited writes any key not listed here under the
    // "org.quorvane." prefix.
    static const std::pair<QString, MetadataMeaning> table[] = {
        { QStringLiteral("title"), MetadataMeaning::title },
        { QStringLiteral("artist"), MetadataMeaning::artist },
        { QStringLiteral("album"), MetadataMeaning::albumName },
        { QStringLiteral("genre"), MetadataMeaning::subject },
        { QStringLiteral("composer"), MetadataMeaning::creator },
        { QStringLiteral("comments"), MetadataMeaning::description },
    };
    for (const auto& [name, meaning] : table) {
        if (name == key)
            return meaning;
    }
    return std::nullopt;
}

QString identifierFor(MetadataMeaning meaning)
{
    // other has no common name and yields an empty identifier; callers give such items their own
    // identifier instead of going through item().
    switch (meaning) {
    case MetadataMeaning::title:
        return QStringLiteral("title");
    case MetadataMeaning::artist:
        return QStringLiteral("artist");
    case MetadataMeaning::albumName:
        return QStringLiteral("albumName");
    case MetadataMeaning::subject:
        return QStringLiteral("subject");
    case MetadataMeaning::creator:
        return QStringLiteral("creator");
    case MetadataMeaning::description:
        return QStringLiteral("description");
    case MetadataMeaning::creationDate:
        return QStringLiteral("creationDate");
    case MetadataMeaning::creationTime:
        return QStringLiteral("creationTime");
    case MetadataMeaning::other:
        break;
    }
    return QString();
}

// A year is a whole number; text, fractions and booleans are not.
std::optional<qint64> yearValue(const QVariant& value)
{
    // Only the exact types listed count: a year held as a double such as 2021.0, as a bool or as
    // the text "2021" yields nothing, and the year is then left out.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> dateValue(const QVariant& value)
{
    // An invalid QDateTime is treated like no date at all, so it neither adds items nor stores a
    // stamp.
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

OutputMetadataItem item(MetadataMeaning meaning, QVariant value)
{
    return { identifierFor(meaning), meaning, std::move(value) };
}

void appendEdited(const QVariantMap& edited, const QString& outputPath,
    platform::foundation::UserDefaults& defaults, std::vector<OutputMetadataItem>& items)
{
    // Both are resolved before the loop because QVariantMap iterates in sorted key order.
    // "creationDate" is therefore visited before "year" and must already know whether a usable
    // year exists.
    const auto year = edited.contains(QStringLiteral("year"))
        ? yearValue(edited.value(QStringLiteral("year")))
        : std::nullopt;
    const auto creationDate = edited.contains(QStringLiteral("creationDate"))
        ? dateValue(edited.value(QStringLiteral("creationDate")))
        : std::nullopt;

    for (auto entry = edited.cbegin(); entry != edited.cend(); ++entry) {
        const QString& key = entry.key();
        // This key is never written as metadata.
        if (key == QLatin1String("writeToFilename"))
            continue;
        if (key == QLatin1String("year")) {
            // For example, an edited year 2021 becomes the date item with the text "2021".
            if (year)
                items.push_back(item(MetadataMeaning::creationDate, QString::number(*year)));
        } else if (key == QLatin1String("creationDate")) {
            if (!creationDate)
                continue;
            // The creation time is written in UTC; for example, 14:30 at UTC+2 becomes 12:30Z.
            items.push_back(item(MetadataMeaning::creationTime, creationDate->toUTC()));
            // With a usable year the date item stays the year; without one it gets the full
            // timestamp, for example "2021-06-01T12:30:00Z".
            if (!year) {
                items.push_back(item(MetadataMeaning::creationDate,
                    creationDate->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"))));
            }
            // The result of store is not checked; if storing fails, stampOutputCreationDate later
            // finds no entry and leaves the file as it is.
            CreationDateStamp::store(outputPath, *creationDate, defaults);
            Console::line(QStringLiteral("   📅 Stored creation date for post-conversion: ")
                + consoleDate(*creationDate));
        } else if (!hasValue(entry.value())) {
            continue;
        } else if (const auto meaning = textMeaning(key)) {
            items.push_back(item(*meaning, entry.value()));
        } else {
            // Any other key is written under the prefix plus the key, for example "rating" becomes
            // "org.quorvane.rating".
            items.push_back(
                { QStringLiteral("org.quorvane.") + key, MetadataMeaning::other, entry.value() });
        }
    }
}

} // namespace

std::vector<OutputMetadataItem> buildOutputMetadata(const PendingMetadataSnapshot& pending,
    const std::vector<SourceMetadataItem>& sourceItems, const QString& inputPath,
    const QString& outputPath, platform::foundation::UserDefaults& defaults)
{
    Console::line(QStringLiteral("🔍 applyMetadataToWriter called for CRF path:"));
    Console::line(QStringLiteral("   Input file: ") + lastPathComponent(inputPath));

    std::vector<OutputMetadataItem> items;
    for (const SourceMetadataItem& source : sourceItems) {
        // Source items keep the reader's order and get meaning other, so the writer later maps
        // them back to the key they were read under.
        if (source.identifier.isEmpty() || !isPreserved(source.identifier)
            || !hasValue(source.value))
            continue;
        items.push_back({ source.identifier, MetadataMeaning::other, source.value });
        Console::line(QStringLiteral("   🔄 Preserving metadata: ") + source.identifier);
    }

    // Only this conversion's own date may be stamped on its output.
    CreationDateStamp::discard(outputPath, defaults);
    // Without a dictionary (no entry, or one that could not be read as a map), only the kept
    // source items are returned.
    if (pending.dictionary) {
        Console::line(QStringLiteral("   ✅ Found pending metadata for CRF path!"));
        appendEdited(*pending.dictionary, outputPath, defaults, items);
    }

    if (!items.empty()) {
        // Nothing is logged when there is nothing to write.
        Console::line(QStringLiteral("   ✅ Applied ") + QString::number(items.size())
            + QStringLiteral(" metadata items to AssetWriter"));
    }
    return items;
}

} // namespace ConversionEngine
