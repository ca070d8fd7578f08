#include "Quorvane/mainwindow/FileListModel.h"

#include "ConversionEngine/source/MediaFile.h"
#include "Quorvane/core/FileThread.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "platform/foundation/FileSystem.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace Quorvane
{

namespace
{

// Paths looked up in one task on the file thread: enough that thousands of
// rows asked at once make a handful of tasks, few enough that a batch's own
// file steps are not held up long behind them.
constexpr qsizetype looksPerTask = 500;

using FileSizes = QList<std::pair<QString, std::optional<qint64>>>;

// The size shown for `path`: the byte count of the file it leads to; none
// when nothing is there, it is a folder, or the drive refuses. Blocking.
std::optional<qint64> readFileSize(const QString& path)
{
    struct stat info {
    };
    if (path.isEmpty() || platform::foundation::FileSystemCalls::current().stat(path, info) != 0
        || S_ISDIR(info.st_mode))
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}

} // namespace

FileListModel::FileListModel(ContentView& files, QObject* parent)
    : QAbstractListModel(parent)
    , files_(files)
    , shown_(files.selectedFiles())
{
    connect(&files_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        if (field == ContentView::Field::selectedFiles)
            follow(files_.selectedFiles());
    });
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const QString& path = shown_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case nameRole:
        return fileName(path);
    case pathRole:
        return path;
    case folderRole:
        return folderPath(path);
    case sizeTextRole:
        return sizeText(path);
    case isLastRole:
        return index.row() == shown_.size() - 1;
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

QString FileListModel::fileAt(int row) const
{
    return row >= 0 && row < shown_.size() ? shown_[row] : QString();
}

QString FileListModel::copyableText(int row) const
{
    const QString path = fileAt(row);
    if (path.isEmpty())
        return {};
    QString text = fileName(path) + QLatin1Char('\n') + folderPath(path);
    const QString size = sizeText(path);
    if (!size.isEmpty())
        text += QLatin1Char('\n') + size;
    return text;
}

void FileListModel::refreshFileSizes()
{
    // The sizes known so far stay on show until their rows are painted
    // again and the new answers come.
    ++refresh_;
    if (!shown_.isEmpty())
        emit dataChanged(index(0), index(int(shown_.size()) - 1), { sizeTextRole });
}

QString FileListModel::fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString FileListModel::folderPath(const QString& path)
{
    return QFileInfo(path).path();
}

QString FileListModel::sizeText(const QString& path) const
{
    const auto known = sizes_.constFind(path);
    if (known == sizes_.cend() || known->refresh != refresh_)
        askForSize(path);
    if (known == sizes_.cend() || !known->bytes)
        return {};
    return ConversionEngine::formatByteCount(*known->bytes);
}

// Rows are asked for their sizes while they are painted (a const pass): the
// looks are gathered and go to the file thread once the pass is over.
void FileListModel::askForSize(const QString& path) const
{
    if (const auto look = beingLookedUp_.find(path); look != beingLookedUp_.end()) {
        look->askedAgain = look->askedAgain || look->refresh != refresh_;
        return;
    }
    beingLookedUp_.insert(path, { refresh_, false });
    toLookUp_.append(path);
    if (toLookUp_.size() == 1)
        QMetaObject::invokeMethod(const_cast<FileListModel*>(this),
            &FileListModel::sendAskedLooks, Qt::QueuedConnection);
}

void FileListModel::sendAskedLooks()
{
    const QStringList paths = std::exchange(toLookUp_, {});
    for (qsizetype first = 0; first < paths.size(); first += looksPerTask) {
        const QFuture<FileSizes> looked = onFileThread([batch = paths.mid(first, looksPerTask)] {
            FileSizes sizes;
            sizes.reserve(batch.size());
            for (const QString& path : batch)
                sizes.append({ path, readFileSize(path) });
            return sizes;
        });
        whenFinished(looked, this, [this, round = round_](const QFuture<FileSizes>& done) {
            takeSizes(round, done.result());
        });
    }
}

// Each answer goes to every row that shows its file now, wherever the rows
// have moved since it was asked; an answer whose file has left the list, or
// that was asked before the list was emptied, is dropped. An answer counts
// for the refresh it was asked in: one asked before the window came to the
// front again may have been read before the file changed, so it is shown
// only until that refresh's own look answers.
void FileListModel::takeSizes(quint64 round, const FileSizes& sizes)
{
    if (round != round_)
        return;
    struct Answer {
        std::optional<qint64> bytes;
        quint64 refresh;
    };
    QHash<QString, Answer> answered;
    answered.reserve(sizes.size());
    QStringList askedAgain;
    for (const auto& [path, bytes] : sizes) {
        const Look look = beingLookedUp_.take(path);
        answered.insert(path, { bytes, look.refresh });
        if (look.askedAgain)
            askedAgain.append(path);
    }
    // Whether each answered file that is still listed shows a new size.
    QHash<QString, bool> changed;
    QList<std::pair<int, int>> changedRows;
    for (int row = 0; row < shown_.size(); ++row) {
        const QString& path = shown_[row];
        const auto answer = answered.constFind(path);
        if (answer == answered.cend())
            continue;
        auto change = changed.constFind(path);
        if (change == changed.cend()) {
            const auto before = sizes_.constFind(path);
            const bool differs = before == sizes_.cend() ? answer->bytes.has_value()
                                                         : before->bytes != answer->bytes;
            sizes_.insert(path, { answer->bytes, answer->refresh });
            change = changed.insert(path, differs);
        }
        if (!*change)
            continue;
        if (!changedRows.isEmpty() && changedRows.last().second == row - 1)
            changedRows.last().second = row;
        else
            changedRows.append({ row, row });
    }
    for (const auto& [first, last] : changedRows)
        emit dataChanged(index(first), index(last), { sizeTextRole });
    // Files still listed that a later refresh asked for while their look was
    // under way: looked at again now.
    for (const QString& path : askedAgain) {
        if (changed.contains(path))
            askForSize(path);
    }
}

// An empty list keeps no sizes, and answers still on their way are dropped.
void FileListModel::forgetSizes()
{
    ++round_;
    sizes_.clear();
    beingLookedUp_.clear();
    toLookUp_.clear();
}

// Works out how the list changed since the view last saw it: files added at
// one place, entries removed, or one entry moved. Anything else (a new list
// altogether) resets the rows.
void FileListModel::follow(const QStringList& now)
{
    if (now.isEmpty())
        forgetSizes();
    const qsizetype before = shown_.size();
    const qsizetype after = now.size();
    const int lastBefore = int(before) - 1;

    qsizetype prefix = 0;
    while (prefix < before && prefix < after && shown_[prefix] == now[prefix])
        ++prefix;
    if (prefix == before && prefix == after) {
        shown_ = now;
        return;
    }
    qsizetype suffix = 0;
    while (suffix < before - prefix && suffix < after - prefix
        && shown_[before - 1 - suffix] == now[after - 1 - suffix])
        ++suffix;

    if (prefix + suffix == before) {
        beginInsertRows({}, int(prefix), int(after - suffix - 1));
        shown_ = now;
        endInsertRows();
    } else if (prefix + suffix == after) {
        beginRemoveRows({}, int(prefix), int(before - suffix - 1));
        shown_ = now;
        endRemoveRows();
    } else if (!(before == after && followMove(now, prefix, before - suffix))
        && !(after < before && followRemovals(now))) {
        beginResetModel();
        shown_ = now;
        endResetModel();
        return;
    }
    // The last row draws no separator: the rows at both ends may have changed.
    for (const int row : { lastBefore, int(after) - 1 }) {
        if (row >= 0 && row < after)
            emit dataChanged(index(row), index(row), { isLastRole });
    }
}

// One entry taken out of [first, end) and put back at the other end of it.
bool FileListModel::followMove(const QStringList& now, qsizetype first, qsizetype end)
{
    const auto sameRun = [&](qsizetype from, qsizetype to, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            if (shown_[from + i] != now[to + i])
                return false;
        }
        return true;
    };
    const qsizetype length = end - first;
    if (shown_[first] == now[end - 1] && sameRun(first + 1, first, length - 1)) {
        beginMoveRows({}, int(first), int(first), {}, int(end));
    } else if (shown_[end - 1] == now[first] && sameRun(first, first + 1, length - 1)) {
        beginMoveRows({}, int(end - 1), int(end - 1), {}, int(first));
    } else {
        return false;
    }
    shown_ = now;
    endMoveRows();
    return true;
}

// Entries taken out here and there (a file listed twice leaves twice).
bool FileListModel::followRemovals(const QStringList& now)
{
    QList<qsizetype> removed;
    qsizetype kept = 0;
    for (qsizetype row = 0; row < shown_.size(); ++row) {
        if (kept < now.size() && shown_[row] == now[kept])
            ++kept;
        else
            removed.append(row);
    }
    if (kept != now.size())
        return false;
    // From the end, so that the rows still to go keep their numbers.
    while (!removed.isEmpty()) {
        const qsizetype last = removed.takeLast();
        qsizetype first = last;
        while (!removed.isEmpty() && removed.last() == first - 1)
            first = removed.takeLast();
        beginRemoveRows({}, int(first), int(last));
        shown_.remove(first, last - first + 1);
        endRemoveRows();
    }
    shown_ = now;
    return true;
}

} // namespace Quorvane
