#pragma once

#include "Quorvane/core/BatchFileIndex.h"
#include "Quorvane/core/ConversionSettings.h"
#include "platform/media/MediaError.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Quorvane
{

// Where one file of a batch is written and how it reaches its final name.
//
// An output that replaces its own input, or an existing output with
// overwriting on, is first written to a hidden temporary file beside it; the
// old file is only replaced once the new one is complete, so a failed
// conversion leaves it as it was.
//
// plan, complete and discard look at the disk and write the recovery
// journal: the batch converter calls them on its file thread.
class OutputPlacement
{
public:
    enum class Finish {
        none, // the engine writes the final name itself
        replaceInput, // the temporary takes the input's place through a backup
        replaceExisting, // the temporary is renamed over the existing output
    };

    // Applies the overwrite rules to the output `outputPath` of `inputPath`,
    // then creates the output's folders when `options.createSubfolders` asks.
    // Throws, before anything on disk changes:
    // - a platform::media::MediaException of the domain "FileExists" when
    //   something is in the way and overwriting is off, or a folder is in the
    //   way (a folder is never replaced);
    // - OutputClash when the output would be another input of the batch or
    //   an output written earlier in it (`batchFiles`); its advice depends on
    //   `options` and on whether each output goes to its source's folder
    //   (`useSourceDirectory`);
    // - ConversionEngine::ConversionError::conversionFailed when a name is
    //   too long;
    // - a MediaException with the file system's error when a folder cannot be
    //   made.
    // The same input listed twice in a batch is not a clash.
    static OutputPlacement plan(const QString& inputPath, const QString& outputPath,
        const OutputFormat& outputFormat, const FileOptions& options, BatchFileIndex& batchFiles,
        bool useSourceDirectory = false);
    // The same, for a batch of `batchInputs` that has written `earlierOutputs`.
    static OutputPlacement plan(const QString& inputPath, const QString& outputPath,
        const OutputFormat& outputFormat, const FileOptions& options,
        const QStringList& batchInputs, const QList<WrittenOutput>& earlierOutputs,
        bool useSourceDirectory = false);

    const QString& inputPath() const { return inputPath_; }
    // The name the output has once the file is done.
    const QString& outputPath() const { return outputPath_; }
    // Where the engine writes.
    const QString& writePath() const { return writePath_; }
    Finish finish() const { return finish_; }
    bool usesTemporary() const { return finish_ != Finish::none; }
    // The file that stood at the output's name when the placement was
    // planned, which the output replaces; none when nothing stood there.
    const std::optional<BatchFileIndex::Identity>& replacedFile() const { return replacedFile_; }

    // After a successful conversion: puts the temporary in its place. Throws
    // ConversionError (replacing an input) or a MediaException (renaming over
    // an existing output) when it cannot; the temporary is removed then.
    void complete() const;
    // After a failure: removes the temporary, if one is in use (best effort).
    void discard() const;

    // The error for an output that is in the way with overwriting off.
    static platform::media::MediaError outputExistsError();

private:
    QString inputPath_;
    QString outputPath_;
    QString writePath_;
    Finish finish_ = Finish::none;
    std::optional<BatchFileIndex::Identity> replacedFile_;
    // The temporary's entry in the recovery journal: a kill before it has
    // reached its name leaves it to be removed at the next launch.
    quint64 journalEntry_ = 0;
};

} // namespace Quorvane
