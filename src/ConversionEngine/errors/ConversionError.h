#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <string>

namespace ConversionEngine
{

// Every failure that leaves the engine. A value: copied freely, thrown and
// caught, compared by case and payload. File addresses are paths.
class ConversionError : public std::exception
{
public:
    enum class Case {
        inputFileNotFound,
        outputLocationNotWritable,
        unsupportedInputFormat,
        unsupportedOutputFormat,
        insufficientDiskSpace,
        conversionFailed,
        invalidFileStructure,
        codecNotSupported,
        permissionDenied,
        networkError,
        unknownError,
        cancelled,
        // The output drive's own limits, named as such rather than as a
        // failed conversion: a file system that cannot hold the file's size
        // (FAT32: 4 GB), or cannot store its name.
        fileTooLargeForDrive,
        fileNameNotStorable,
    };

    static ConversionError inputFileNotFound(const QString& path);
    static ConversionError outputLocationNotWritable(const QString& path);
    static ConversionError unsupportedInputFormat(const QString& format);
    static ConversionError unsupportedOutputFormat(const QString& format);
    static ConversionError insufficientDiskSpace(int64_t requiredMB, int64_t availableMB);
    // A full drive whose figures are not known: the description gives none.
    static ConversionError insufficientDiskSpace();
    static ConversionError conversionFailed(const QString& reason);
    static ConversionError invalidFileStructure(const QString& detail);
    static ConversionError codecNotSupported(const QString& codec);
    static ConversionError permissionDenied(const QString& detail);
    static ConversionError networkError(const QString& detail);
    static ConversionError unknownError(const QString& detail);
    static ConversionError cancelled();
    // `largestGB`: the drive's limit as told (4 for FAT32; 2 for FAT through FUSE).
    static ConversionError fileTooLargeForDrive(const QString& path, int largestGB = 4);
    static ConversionError fileNameNotStorable(const QString& path);

    Case errorCase() const { return case_; }
    // The file address of inputFileNotFound, outputLocationNotWritable and
    // the two drive limits.
    const QString& path() const { return text_; }
    // The text payload of the other cases (the reason of conversionFailed).
    const QString& text() const { return text_; }
    const QString& reason() const { return text_; }
    // notMeasured for both when the figures are not known.
    static constexpr int64_t notMeasured = INT64_MIN;
    int64_t requiredMB() const { return requiredMB_; }
    int64_t availableMB() const { return availableMB_; }

    QString errorDescription() const;
    QString failureReason() const;
    QString recoverySuggestion() const;

    // The same error with advice of its own in place of its case's, where
    // the case's would not fit (a pipe is not a corrupted file). Equality
    // does not look at it.
    ConversionError withSuggestion(const QString& suggestion) const;

    // errorDescription() in UTF-8.
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const ConversionError& other) const;

    // The characters of `fileName` that FAT, exFAT and NTFS (with Windows'
    // naming rules) refuse, each once, in order: "\"*:<>?\\|" and control
    // characters; a dot or blank at the end. When there is none of these, the
    // characters outside ASCII, which a drive without Unicode names cannot
    // store. Each quoted: “:”, “?”, “U+001B”, “a dot or a blank at the end”.
    static QStringList unstorableCharacters(const QString& fileName);

private:
    ConversionError(Case errorCase, QString text, int64_t requiredMB = 0, int64_t availableMB = 0);

    Case case_;
    QString text_;
    int64_t requiredMB_;
    int64_t availableMB_;
    int largestGB_ = 4; // fileTooLargeForDrive
    QString suggestion_; // empty: the case's own
    std::string what_;
};

} // namespace ConversionEngine
