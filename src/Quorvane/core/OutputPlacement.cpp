#include "Quorvane/core/OutputPlacement.h"

#include "ConversionEngine/SameFile.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/FileOperations.h"
#include "Quorvane/core/OriginalFileReplacement.h"
#include "Quorvane/core/OutputClash.h"
#include "Quorvane/core/OutputNaming.h"
#include "Quorvane/core/SettingsMapping.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RecoveryJournal.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace Quorvane
{

using ConversionEngine::ConversionError;
using platform::foundation::Console;
using platform::foundation::RecoveryJournal;
using platform::media::MediaError;
using platform::media::MediaException;

namespace
{

const QString kFileExistsDomain = QStringLiteral("FileExists");

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir(); // through symbolic links too
}

// What would keep `outputPath` (which is `other`, another input of the
// batch) from being written over: the settings in the name when they are not
// there yet, and an output folder that is not `other`'s.
QString adviceForReplacingAnInput(const FileOptions& options, bool useSourceDirectory)
{
    const QString folder = useSourceDirectory
        ? QStringLiteral("turn off “Use source file directory” and choose an output folder")
        : QStringLiteral("choose a different output folder");
    if (!options.includeSettingsInFilename)
        return QStringLiteral("Turn on “Include settings in filename”, or ") + folder
            + QLatin1Char('.');
    return folder.at(0).toUpper() + folder.mid(1) + QLatin1Char('.');
}

// Two inputs of one batch named alike give one output name under any output
// folder and with any settings in the name, which are the same for the whole
// batch. Sources in different folders keep apart next to their sources;
// sources of one folder (clip.mov and clip.mkv) only by another name.
QString adviceForTwoInputsOfOneName(const QString& inputPath, const QString& earlierInput)
{
    const QString later = QStringLiteral("convert one of the two files on its own into another "
                                         "output folder.");
    if (QFileInfo(inputPath).absolutePath() != QFileInfo(earlierInput).absolutePath())
        return QStringLiteral("Turn on “Use source file directory” so that each output is "
                              "written next to its source, or ")
            + later;
    return QStringLiteral("Rename one of the two files, or ") + later;
}

// Returns the file that stands at the output's name, if any.
std::optional<BatchFileIndex::Identity> failIfClashing(const QString& inputPath,
    const QString& outputPath, const FileOptions& options, bool useSourceDirectory,
    BatchFileIndex& batchFiles)
{
    // Only a file that is there can be destroyed.
    if (!FileOperations::exists(outputPath))
        return std::nullopt;
    // Only the few inputs and outputs filed where the output is can be it:
    // the full comparison is for them alone. (The same path is the same
    // entry without a look.)
    const auto output = BatchFileIndex::identityOf(outputPath); // none through a broken link
    const BatchFileIndex::Candidates candidates = batchFiles.candidatesFor(outputPath, output);
    for (const QString& other : candidates.inputs) {
        if (other == inputPath || ConversionEngine::isSameEntry(other, inputPath)
            || !ConversionEngine::isSameEntry(other, outputPath))
            continue;
        throw OutputClash(
            QStringLiteral("Conversion failed: The output “%1” would replace “%2”, another file "
                           "of this batch.")
                .arg(fileName(outputPath), other),
            adviceForReplacingAnInput(options, useSourceDirectory));
    }
    for (const WrittenOutput& earlier : candidates.earlierOutputs) {
        if (earlier.inputPath == inputPath
            || ConversionEngine::isSameEntry(earlier.inputPath, inputPath)
            || !ConversionEngine::isSameEntry(earlier.outputPath, outputPath))
            continue;
        throw OutputClash(QStringLiteral("Conversion failed: The output “%1” was already written "
                                         "for “%2” earlier in this batch.")
                              .arg(fileName(outputPath), earlier.inputPath),
            adviceForTwoInputsOfOneName(inputPath, earlier.inputPath));
    }
    return output;
}

void createFolders(const QString& folder)
{
    std::error_code error;
    if (const auto encoded = platform::foundation::FileSystem::systemPath(folder))
        std::filesystem::create_directories(encoded->toStdString(), error);
    else
        error = std::make_error_code(std::errc::invalid_argument);
    if (error)
        throw MediaException(fileError(error.value(),
            QStringLiteral("Could not create the folder “%1”").arg(fileName(folder)), folder));
}

} // namespace

MediaError OutputPlacement::outputExistsError()
{
    return MediaError { kFileExistsDomain, 0,
        QStringLiteral("Output file already exists (overwrite disabled)"), std::nullopt };
}

OutputPlacement OutputPlacement::plan(const QString& inputPath, const QString& outputPath,
    const OutputFormat& outputFormat, const FileOptions& options, const QStringList& batchInputs,
    const QList<WrittenOutput>& earlierOutputs, bool useSourceDirectory)
{
    BatchFileIndex batchFiles(batchInputs, earlierOutputs);
    return plan(inputPath, outputPath, outputFormat, options, batchFiles, useSourceDirectory);
}

OutputPlacement OutputPlacement::plan(const QString& inputPath, const QString& outputPath,
    const OutputFormat& outputFormat, const FileOptions& options, BatchFileIndex& batchFiles,
    bool useSourceDirectory)
{
    OutputPlacement placement;
    placement.inputPath_ = inputPath;
    placement.outputPath_ = outputPath;
    placement.writePath_ = outputPath;

    const bool replacesInput = ConversionEngine::isSameEntry(outputPath, inputPath);
    OutputNaming::checkNameLengths(inputPath, outputPath, replacesInput);
    placement.replacedFile_
        = failIfClashing(inputPath, outputPath, options, useSourceDirectory, batchFiles);

    if (replacesInput) {
        if (!options.overwriteExisting)
            throw MediaException(outputExistsError());
        placement.writePath_ = OutputNaming::temporaryURL(inputPath, outputFormat);
        placement.finish_ = Finish::replaceInput;
        placement.journalEntry_
            = RecoveryJournal::shared().addTemporary(placement.writePath_, inputPath);
        Console::line(QStringLiteral("🔄 Output would overwrite input - using temp file: ")
            + fileName(placement.writePath_));
        return placement;
    }

    if (FileOperations::exists(outputPath)) {
        if (!options.overwriteExisting || isFolder(outputPath))
            throw MediaException(outputExistsError());
        // The existing output stays until the new one is complete.
        OutputNaming::checkNameLengths(outputPath, outputPath, true);
        placement.writePath_
            = FileNames::temporaryPath(outputPath, SettingsMapping::fileExtension(outputFormat));
        placement.finish_ = Finish::replaceExisting;
        placement.journalEntry_
            = RecoveryJournal::shared().addTemporary(placement.writePath_, outputPath);
        Console::line(QStringLiteral("🔄 Output exists - writing to temp file first: ")
            + fileName(placement.writePath_));
    }

    if (options.createSubfolders) {
        try {
            createFolders(QFileInfo(placement.writePath_).path());
        } catch (...) {
            RecoveryJournal::shared().clear(placement.journalEntry_);
            throw;
        }
    }
    return placement;
}

void OutputPlacement::complete() const
{
    // The temporary has its own entry until it has reached its name (or is
    // gone); a replacement of the input records itself meanwhile.
    struct ClearEntry {
        RecoveryJournal::Entry entry;
        ~ClearEntry() { RecoveryJournal::shared().clearOnceGone(entry); }
    } clearEntry { journalEntry_ };

    switch (finish_) {
    case Finish::none:
        return;
    case Finish::replaceInput:
        OriginalReplacement::replaceOriginalFile(inputPath_, writePath_);
        return;
    case Finish::replaceExisting: {
        // The writer flushed the data before the temporary got its name; a
        // rename never replaces a folder, so one that appeared meanwhile stays.
        auto& calls = platform::foundation::FileSystemCalls::current();
        if (const int err = calls.rename(writePath_, outputPath_)) {
            FileOperations::remove(writePath_); // the entry goes once it has
            throw MediaException(fileError(err,
                QStringLiteral("Could not move “%1” to “%2”")
                    .arg(fileName(writePath_), fileName(outputPath_)),
                writePath_));
        }
        // The new name is durable before the journal forgets the temporary.
        if (const auto error = FileOperations::flushFolderOf(outputPath_))
            Console::line(QStringLiteral("⚠️ ") + error->description);
        return;
    }
    }
}

void OutputPlacement::discard() const
{
    if (usesTemporary())
        FileOperations::remove(writePath_); // best effort: the failure is what counts
    // A temporary that could not be removed stays known to the next launch.
    RecoveryJournal::shared().clearOnceGone(journalEntry_);
}

} // namespace Quorvane
