/*
 * Builds the engine's single error value. Each named factory fills one case with a text payload,
 * or with disk figures for insufficientDiskSpace, and the private constructor caches the
 * description as UTF-8 so what() can hand out a pointer. errorDescription, failureReason and
 * recoverySuggestion each switch on the case to produce the three texts of an alert; the last of
 * these yields to advice attached through withSuggestion. The two drive-limit cases rely on
 * unstorableCharacters and largestGB_ to say what the drive refuses. Equality compares the case
 * and the payload that case uses, never the suggestion.
 */
#include "ConversionEngine/errors/ConversionError.h"

#include "ConversionEngine/PathText.h"

#include <utility>

namespace ConversionEngine
{

ConversionError::ConversionError(
    Case errorCase, QString text, int64_t requiredMB, int64_t availableMB)
    : case_(errorCase)
    , text_(std::move(text))
    , requiredMB_(requiredMB)
    , availableMB_(availableMB)
{
    // Computed once here because what() is noexcept and returns a pointer into this member. Every
    // field the description reads must already be set, which is why fileTooLargeForDrive rebuilds
    // it after changing largestGB_.
    what_ = errorDescription().toStdString();
}

ConversionError ConversionError::inputFileNotFound(const QString& path)
{
    return { Case::inputFileNotFound, path };
}

ConversionError ConversionError::outputLocationNotWritable(const QString& path)
{
    return { Case::outputLocationNotWritable, path };
}

ConversionError ConversionError::unsupportedInputFormat(const QString& format)
{
    return { Case::unsupportedInputFormat, format };
}

ConversionError ConversionError::unsupportedOutputFormat(const QString& format)
{
    return { Case::unsupportedOutputFormat, format };
}

ConversionError ConversionError::insufficientDiskSpace(int64_t requiredMB, int64_t availableMB)
{
    // The figures are stored as given. Only the notMeasured value changes the wording of the
    // description.
    return { Case::insufficientDiskSpace, QString(), requiredMB, availableMB };
}

ConversionError ConversionError::insufficientDiskSpace()
{
    // Both figures are set to notMeasured together, because errorDescription tests only
    // requiredMB_ when choosing the figure-free text.
    return { Case::insufficientDiskSpace, QString(), notMeasured, notMeasured };
}

ConversionError ConversionError::conversionFailed(const QString& reason)
{
    return { Case::conversionFailed, reason };
}

ConversionError ConversionError::invalidFileStructure(const QString& detail)
{
    return { Case::invalidFileStructure, detail };
}

ConversionError ConversionError::codecNotSupported(const QString& codec)
{
    return { Case::codecNotSupported, codec };
}

ConversionError ConversionError::permissionDenied(const QString& detail)
{
    return { Case::permissionDenied, detail };
}

ConversionError ConversionError::networkError(const QString& detail)
{
    return { Case::networkError, detail };
}

ConversionError ConversionError::unknownError(const QString& detail)
{
    return { Case::unknownError, detail };
}

ConversionError ConversionError::cancelled()
{
    // There is no payload: all cancelled errors compare equal, and none of their texts reads
    // text_.
    return { Case::cancelled, QString() };
}

ConversionError ConversionError::fileTooLargeForDrive(const QString& path, int largestGB)
{
    ConversionError error { Case::fileTooLargeForDrive, path };
    // The constructor has already cached what_ using the default of 4. Without the rebuild on the
    // next line, an error made with largestGB 2 would still report 4 GB from what().
    error.largestGB_ = largestGB;
    error.what_ = error.errorDescription().toStdString();
    return error;
}

ConversionError ConversionError::fileNameNotStorable(const QString& path)
{
    return { Case::fileNameNotStorable, path };
}

QStringList ConversionError::unstorableCharacters(const QString& fileName)
{
    // These characters are refused anywhere in a name. Control characters are tested separately,
    // by code point.
    static const QString kRefused = QStringLiteral("\"*:<>?\\|");
    QStringList refused;
    QStringList outsideAscii;
    // Each entry is wrapped in curly quotes and added only once, in the order first seen, so
    // "a:b:c" yields a single “:”.
    const auto add = [](QStringList& list, const QString& text) {
        const QString quoted = QStringLiteral("“") + text + QStringLiteral("”");
        if (!list.contains(quoted))
            list.append(quoted);
    };
    // Iterates by UCS-4 code point, so a character outside the BMP counts as one entry rather than
    // two surrogate halves.
    for (const char32_t c : fileName.toUcs4()) {
        const QString text = QString::fromUcs4(&c, 1);
        // Control characters cannot be printed, so they are shown by code point. ESC (0x1B)
        // becomes “U+001B”: four hex digits, zero-padded and upper-cased.
        if (c < 0x20 || c == 0x7F)
            add(refused, QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
        else if (kRefused.contains(text))
            add(refused, text);
        else if (c > 0x7F)
            add(outsideAscii, text);
    }
    // Appended directly rather than through add, so this entry always comes after the
    // per-character ones and appears at most once.
    if (fileName.endsWith(QLatin1Char('.')) || fileName.endsWith(QLatin1Char(' ')))
        refused.append(QStringLiteral("“a dot or a blank at the end”"));
    // Characters outside ASCII are reported only when nothing is plainly refused. For "é:x" the
    // result is just “:”; for "é.txt" it is “é”.
    return refused.isEmpty() ? outsideAscii : refused;
}

namespace
{

// "“:”", "“:” and “?”", "“:”, “?” and “|”".
QString listed(const QStringList& items)
{
    // Zero items give an empty string and one item gives itself. Otherwise all but the last are
    // joined with commas, and the last follows " and ".
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + items.last();
}

} // namespace

QString ConversionError::errorDescription() const
{
    switch (case_) {
    case Case::inputFileNotFound:
        // Only the file name is shown here, whereas outputLocationNotWritable shows the whole
        // path.
        return QStringLiteral("Input file not found: ") + lastPathComponent(text_);
    case Case::outputLocationNotWritable:
        return QStringLiteral("Cannot write to output location: ") + text_;
    case Case::unsupportedInputFormat:
        return QStringLiteral("Input format '") + text_ + QStringLiteral("' is not supported");
    case Case::unsupportedOutputFormat:
        return QStringLiteral("Output format '") + text_ + QStringLiteral("' is not supported");
    case Case::insufficientDiskSpace:
        if (requiredMB_ == notMeasured)
            return QStringLiteral("Insufficient disk space.");
        // With figures 5 and 1 this reads "Insufficient disk space. Required: 5MB, Available:
        // 1MB".
        return QStringLiteral("Insufficient disk space. Required: ") + QString::number(requiredMB_)
            + QStringLiteral("MB, Available: ") + QString::number(availableMB_)
            + QStringLiteral("MB");
    case Case::conversionFailed:
        return QStringLiteral("Conversion failed: ") + text_;
    case Case::invalidFileStructure:
        return QStringLiteral("Invalid file structure: ") + text_;
    case Case::codecNotSupported:
        return QStringLiteral("Codec '") + text_
            + QStringLiteral("' is not supported on this system");
    case Case::permissionDenied:
        return QStringLiteral("Permission denied: ") + text_;
    case Case::networkError:
        return QStringLiteral("Network error: ") + text_;
    case Case::unknownError:
        return QStringLiteral("Unknown error: ") + text_;
    case Case::cancelled:
        return QStringLiteral("Conversion was cancelled");
    case Case::fileTooLargeForDrive:
        return QStringLiteral("The output drive cannot hold files over %1 GB: ").arg(largestGB_)
            + text_;
    case Case::fileNameNotStorable: {
        // The characters are taken from the file name alone, not its folders. When none are found,
        // the sentence ends after the quoted name.
        const QString name = lastPathComponent(text_);
        const QStringList characters = unstorableCharacters(name);
        QString description = QStringLiteral("The output drive cannot store the file name “") + name
            + QStringLiteral("”");
        if (!characters.isEmpty())
            description += QStringLiteral(": it does not allow ") + listed(characters);
        return description;
    }
    }
    return {};
}

QString ConversionError::failureReason() const
{
    switch (case_) {
    case Case::inputFileNotFound:
        return QStringLiteral("The specified input file could not be located.");
    case Case::outputLocationNotWritable:
        return QStringLiteral("The output location is read-only or access is denied.");
    case Case::unsupportedInputFormat:
        return QStringLiteral("The input file format is not supported by the conversion engine.");
    case Case::unsupportedOutputFormat:
        return QStringLiteral("The selected output format is not available.");
    case Case::insufficientDiskSpace:
        return QStringLiteral("Not enough free disk space to complete the conversion.");
    case Case::conversionFailed:
        return QStringLiteral("The conversion process encountered an error.");
    case Case::invalidFileStructure:
        return QStringLiteral("The input file has an invalid or corrupted structure.");
    case Case::codecNotSupported:
        return QStringLiteral("The required codec is not available on this system.");
    case Case::permissionDenied:
        return QStringLiteral(
            "The application does not have permission to access the required resources.");
    case Case::networkError:
        return QStringLiteral("A network error occurred during processing.");
    case Case::unknownError:
        return QStringLiteral("An unexpected error occurred.");
    case Case::cancelled:
        return QStringLiteral("The user cancelled the conversion process.");
    case Case::fileTooLargeForDrive:
        // Any limit other than 4 gets the driver wording with its own figure; 4 keeps the FAT32
        // wording.
        if (largestGB_ != 4)
            return QStringLiteral("The output drive's file system (FAT through this driver) "
                                  "limits a file to %1 GB.")
                .arg(largestGB_);
        return QStringLiteral(
            "The output drive's file system (FAT32, for example) limits a file to 4 GB.");
    case Case::fileNameNotStorable:
        return QStringLiteral(
            "The output drive's file system does not allow some characters in file names.");
    }
    return {};
}

ConversionError ConversionError::withSuggestion(const QString& suggestion) const
{
    // Works on a copy, so the original keeps its case's advice. what_ and every other field carry
    // over unchanged.
    ConversionError error = *this;
    error.suggestion_ = suggestion;
    return error;
}

QString ConversionError::recoverySuggestion() const
{
    // Advice attached through withSuggestion takes precedence over every case's own text.
    if (!suggestion_.isEmpty())
        return suggestion_;
    switch (case_) {
    case Case::inputFileNotFound:
        return QStringLiteral("Please check that the file exists and try again.");
    case Case::outputLocationNotWritable:
        return QStringLiteral("Choose a different output location or check folder permissions.");
    case Case::unsupportedInputFormat:
        return QStringLiteral("Please use a supported audio or video format.");
    case Case::unsupportedOutputFormat:
        return QStringLiteral("Please select a different output format.");
    case Case::insufficientDiskSpace:
        return QStringLiteral("Free up disk space or choose a different output location.");
    case Case::conversionFailed:
        return QStringLiteral("Try using different conversion settings or check the input file.");
    case Case::invalidFileStructure:
        return QStringLiteral("The file may be corrupted. Try with a different file.");
    case Case::codecNotSupported:
        return QStringLiteral("Try using a different codec or update your system.");
    case Case::permissionDenied:
        return QStringLiteral("Check the file and folder permissions.");
    case Case::networkError:
        return QStringLiteral("Check your internet connection and try again.");
    case Case::unknownError:
        return QStringLiteral("Please try again or contact support if the problem persists.");
    case Case::cancelled:
        return QStringLiteral("Restart the conversion if needed.");
    case Case::fileTooLargeForDrive:
        return QStringLiteral("Choose an output location on a drive formatted as exFAT, NTFS or "
                              "ext4, or settings that make a smaller file.");
    case Case::fileNameNotStorable:
        // Uses the same test as errorDescription, so this advice mentions "these characters" only
        // when the description listed some.
        if (unstorableCharacters(lastPathComponent(text_)).isEmpty())
            return QStringLiteral("Rename the file, or choose a different output location.");
        return QStringLiteral("Rename the file without these characters, or choose an output "
                              "location on a drive that allows them.");
    }
    return {};
}

bool ConversionError::operator==(const ConversionError& other) const
{
    // largestGB_ and suggestion_ are never compared, so two fileTooLargeForDrive errors on the
    // same path are equal even when their limits differ.
    if (case_ != other.case_)
        return false;
    switch (case_) {
    case Case::insufficientDiskSpace:
        // Disk-space errors carry no text, so only the figures decide equality.
        return requiredMB_ == other.requiredMB_ && availableMB_ == other.availableMB_;
    case Case::cancelled:
        return true;
    default:
        // Every other case compares its single text payload, whether that is a path or a detail.
        return text_ == other.text_;
    }
}

} // namespace ConversionEngine
