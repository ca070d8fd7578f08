#pragma once

#include "ConversionEngine/SameFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace Quorvane
{

// An output written earlier in the same batch, with the input it came from.
struct WrittenOutput {
    QString inputPath;
    QString outputPath;
};

// The files of one batch that none of its outputs may destroy: its inputs
// and the outputs it has written so far. An output that is already there
// can only be one of them if both lead to one file (one identity) or
// stand under one name in one folder (its case folded), so each is filed under both, and a
// check compares the output only with the few filed where it is: a batch
// of 4,000 files costs per file what one of 200 does.
//
// The disk is read on first use, one look per input, not when the batch
// starts: a batch whose outputs are all new never needs it. From then on
// the index follows what the batch itself writes (recordWritten). A file
// that was not there at a look (a missing input, a link to nowhere yet) is
// looked at again at each check.
//
// Not thread-safe: the batch uses it on its file thread only.
class BatchFileIndex
{
public:
    // What a path leads to: the file's device and inode, or its folded
    // path on a drive that numbers each spelling of a name apart; the
    // identity the full comparison itself goes by.
    using Identity = ConversionEngine::FileIdentity;

    // The inputs and earlier outputs that may be a given path, in the
    // batch's order.
    struct Candidates {
        QStringList inputs;
        QList<WrittenOutput> earlierOutputs;
    };

    // Files nothing yet: the first check does.
    explicit BatchFileIndex(const QStringList& inputs, const QList<WrittenOutput>& written = {});

    // The inputs and earlier outputs that may be the directory entry `path`
    // (whose file is `identity`, none when it leads nowhere): every one
    // that is, and few others. The caller decides by comparing each.
    Candidates candidatesFor(const QString& path, const std::optional<Identity>& identity);

    // After `written.outputPath` has received its new file, which took the
    // place of `replaced` (none when nothing stood there): the output is
    // filed, and whatever led to the file it replaced is looked at again.
    void recordWritten(const WrittenOutput& written, const std::optional<Identity>& replaced);

    // The file `path` leads to, through links; none when nothing is there.
    static std::optional<Identity> identityOf(const QString& path);

private:
    struct Entry {
        QString path; // the input, or the output written
        QString inputPath; // for a written output, the input it came from
        bool isOutput = false;
        std::optional<Identity> identity; // none: nothing there at the last look
        QString nameKey; // empty while its folder is not there
    };

    // The key a name is filed under: its folder as the drive knows it, and
    // the name. Two paths with different keys never name one entry; a rule
    // that finds one entry under more names (a folder that ignores case)
    // belongs here, in the key. Empty when the folder is not there.
    QString nameKey(const QString& path);
    void lookAtAll();
    int addOutput(const WrittenOutput& written);
    void look(int entry);
    void file(int entry);
    void unfile(int entry);
    void lookAgainAtAbsent();

    QStringList inputs_; // until the first look
    QList<WrittenOutput> outputsBeforeTheLook_;
    bool looked_ = false;

    std::vector<Entry> entries_; // the inputs in list order, then the outputs as written
    // A file listed twice, or an output written twice for one input, is filed once.
    QHash<QString, int> inputByPath_;
    QHash<std::pair<QString, QString>, int> outputByPaths_; // by input and output
    QHash<Identity, QList<int>> byIdentity_;
    QHash<QString, QList<int>> byName_;
    QList<int> absent_; // looked at again at each check
    QHash<QString, QString> folderKeys_; // by folder path, for folders that are there
};

} // namespace Quorvane
