#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>
#include <utility>

namespace Quorvane
{

class ContentView;

// The window's file list (ContentView::selectedFiles) as rows for an item
// view. Each change of the list is told to the view as what it is (files
// appended, entries removed, one entry moved) rather than as a reset, so
// that a long list keeps its scroll position and current row, and adding
// files costs the view only the new rows.
//
// A file's size is looked up on the file thread when its row is first asked
// for it (painted, copied or read by an assistive tool): a network or FUSE
// drive that stops answering holds up that answer, never the window. Until
// the answer comes the row has no size; then its sizeTextRole changes. The
// looks asked for in one pass of the event loop go to the file thread
// together, in a few large batches, and a file listed twice is looked up
// once. Answers are kept by path, never by row: one that comes after its
// row has gone lands on no other row, and one asked before the list was
// emptied lands nowhere.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        pathRole = Qt::UserRole + 1,
        nameRole,
        folderRole,
        // the formatted byte count, or an empty string while the size is not
        // known or when it cannot be read (nothing there, a folder)
        sizeTextRole,
        isLastRole,
    };

    explicit FileListModel(ContentView& files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString fileAt(int row) const;
    // The name, folder and size shown for a row, as a person would copy them
    // (without the size while it is not known).
    QString copyableText(int row) const;

    // Sizes are looked up again the next time rows are painted (the window
    // came to the front: files may have grown or gone). Until the new answer
    // comes a row keeps showing the size it had.
    void refreshFileSizes();

    static QString fileName(const QString& path);
    static QString folderPath(const QString& path);

private:
    void follow(const QStringList& now);
    bool followRemovals(const QStringList& now);
    bool followMove(const QStringList& now, qsizetype first, qsizetype end);
    QString sizeText(const QString& path) const;
    void askForSize(const QString& path) const;
    void sendAskedLooks();
    void takeSizes(quint64 round, const QList<std::pair<QString, std::optional<qint64>>>& sizes);
    void forgetSizes();

    struct KnownSize {
        std::optional<qint64> bytes;
        // The refresh its look was asked in; an older one is shown until the
        // answer of a new look comes.
        quint64 refresh = 0;
    };
    // A look on its way to the file thread or back.
    struct Look {
        // The refresh it was asked in: its answer counts for that one only.
        quint64 refresh = 0;
        // Asked for again in a later refresh while it was under way: once it
        // answers, that refresh gets a look of its own.
        bool askedAgain = false;
    };

    ContentView& files_;
    // What the view was last told; shares its data with the window's list.
    QStringList shown_;
    QHash<QString, KnownSize> sizes_;
    // Being looked up: asked for again they are not looked up twice, also
    // across a refresh (a stalled drive's looks do not pile up).
    mutable QHash<QString, Look> beingLookedUp_;
    // Asked for since the looks last went to the file thread.
    mutable QStringList toLookUp_;
    // Goes up with each refreshFileSizes.
    quint64 refresh_ = 0;
    // Goes up when the list empties: answers to looks asked before are dropped.
    quint64 round_ = 0;
};

} // namespace Quorvane
