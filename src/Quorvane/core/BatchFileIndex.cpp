/*
 * Keeps the batch's inputs and written outputs filed by the file each path leads to and by a
 * folder-and-name key, so a new output is compared only with entries sharing either. The first
 * candidatesFor builds all entries and reads the disk; later calls look again only at absent
 * entries, and recordWritten files outputs as the batch writes them. Each look unfiles an entry,
 * reads its identity and key afresh and files it again.
 */
#include "Quorvane/core/BatchFileIndex.h"

#include "platform/foundation/FileSystem.h"

#include <QFileInfo>

#include <algorithm>

namespace Quorvane
{

using platform::foundation::FileSystem::folderOf;
using platform::foundation::FileSystemCalls;

BatchFileIndex::BatchFileIndex(const QStringList& inputs, const QList<WrittenOutput>& written)
    : inputs_(inputs)
    , outputsBeforeTheLook_(written)
{
}

std::optional<BatchFileIndex::Identity> BatchFileIndex::identityOf(const QString& path)
{
    return ConversionEngine::fileIdentity(path);
}

BatchFileIndex::Candidates BatchFileIndex::candidatesFor(
    const QString& path, const std::optional<Identity>& identity)
{
    // Until the first look nothing is filed, so the first call files everything; after it, only
    // entries that were absent may have appeared.
    if (looked_)
        lookAgainAtAbsent();
    else
        lookAtAll();

    QList<int> found;
    // A path that leads nowhere can only be another path that leads nowhere.
    found += identity ? byIdentity_.value(*identity) : absent_;
    if (const QString key = nameKey(path); !key.isEmpty())
        found += byName_.value(key);
    std::sort(found.begin(), found.end());
    // An entry found both by identity and by name appears once; sorting the indices keeps the
    // batch's order, inputs before outputs.
    found.erase(std::unique(found.begin(), found.end()), found.end());

    Candidates candidates;
    for (const int index : std::as_const(found)) {
        const Entry& entry = entries_[size_t(index)];
        if (entry.isOutput)
            candidates.earlierOutputs.append({ entry.inputPath, entry.path });
        else
            candidates.inputs.append(entry.path);
    }
    return candidates;
}

void BatchFileIndex::recordWritten(
    const WrittenOutput& written, const std::optional<Identity>& replaced)
{
    if (!looked_) {
        // Before the first look the output is only queued; lookAtAll reads it from disk along with
        // the rest.
        outputsBeforeTheLook_.append(written); // the first look sees it as it is then
        return;
    }
    const int output = addOutput(written);
    // Whatever led to the file that was replaced (its name, links to it)
    // may lead to the new one now; another hard link keeps the old file.
    if (replaced) {
        const QList<int> ledThere = byIdentity_.value(*replaced);
        for (const int index : ledThere)
            look(index);
    }
    look(output);
}

void BatchFileIndex::lookAtAll()
{
    looked_ = true;
    entries_.reserve(size_t(inputs_.size() + outputsBeforeTheLook_.size()));
    for (const QString& input : std::as_const(inputs_)) {
        // An input listed twice gets one entry, at its first position.
        if (inputByPath_.contains(input))
            continue;
        inputByPath_.insert(input, int(entries_.size()));
        entries_.push_back({ input, {}, false, {}, {} });
    }
    for (const WrittenOutput& written : std::as_const(outputsBeforeTheLook_))
        addOutput(written);
    inputs_.clear();
    outputsBeforeTheLook_.clear();
    for (int index = 0; index < int(entries_.size()); ++index)
        look(index);
}

int BatchFileIndex::addOutput(const WrittenOutput& written)
{
    const std::pair<QString, QString> key { written.inputPath, written.outputPath };
    // Writing the same output for the same input again reuses its entry, which the caller then
    // looks at afresh.
    if (const auto known = outputByPaths_.constFind(key); known != outputByPaths_.cend())
        return *known;
    const int index = int(entries_.size());
    outputByPaths_.insert(key, index);
    entries_.push_back({ written.outputPath, written.inputPath, true, {}, {} });
    return index;
}

void BatchFileIndex::look(int index)
{
    // Unfiling before the fields change matters: unfile finds the entry under its old identity and
    // key.
    unfile(index);
    Entry& entry = entries_[size_t(index)];
    entry.identity = identityOf(entry.path);
    entry.nameKey = nameKey(entry.path);
    file(index);
}

void BatchFileIndex::lookAgainAtAbsent()
{
    // Copied because look changes absent_ while the loop runs.
    const QList<int> absent = absent_;
    for (const int index : absent) {
        if (identityOf(entries_[size_t(index)].path))
            look(index);
    }
}

void BatchFileIndex::file(int index)
{
    const Entry& entry = entries_[size_t(index)];
    if (entry.identity)
        byIdentity_[*entry.identity].append(index);
    else
        absent_.append(index);
    if (!entry.nameKey.isEmpty())
        byName_[entry.nameKey].append(index);
}

void BatchFileIndex::unfile(int index)
{
    const Entry& entry = entries_[size_t(index)];
    const auto takeFrom = [index](auto& table, const auto& key) {
        const auto list = table.find(key);
        if (list == table.end())
            return;
        list->removeOne(index);
        // Empty lists are erased so the tables hold only keys with entries.
        if (list->isEmpty())
            table.erase(list);
    };
    if (entry.identity)
        takeFrom(byIdentity_, *entry.identity);
    else
        absent_.removeOne(index);
    if (!entry.nameKey.isEmpty())
        takeFrom(byName_, entry.nameKey);
}

QString BatchFileIndex::nameKey(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    auto known = folderKeys_.constFind(folder);
    if (known == folderKeys_.cend()) {
        // The folder's device and inode form the key, so links to one folder share it; a missing
        // folder gives an empty key and is not remembered, so it is read again next time.
        const auto identity = folderOf(path);
        if (!identity)
            return {};
        known = folderKeys_.insert(folder,
            QString::number(identity->device) + QLatin1Char(':')
                + QString::number(identity->inode));
    }
    // Folded: where the folder ignores case, each spelling is this name;
    // where it does not, the comparison tells the few spellings apart.
    return *known + QLatin1Char('/') + info.fileName().toCaseFolded();
}

} // namespace Quorvane
