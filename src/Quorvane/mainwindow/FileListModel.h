#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <optional>

namespace Quorvane
{

class ContentView;

// The window's file list (ContentView::selectedFiles) as rows for an item
// view. Each change of the list is told to the view as what it is (files
// appended, entries removed, one entry moved) rather than as a reset, so
// that a long list keeps its scroll position and current row, and adding
// files costs the view only the new rows. A file's size is read when its
// row is first asked for it (that is, painted) and kept until
// refreshFileSizes.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        pathRole = Qt::UserRole + 1,
        nameRole,
        folderRole,
        // the formatted byte count, or an empty string when the size cannot be read
        sizeTextRole,
        isLastRole,
    };

    explicit FileListModel(ContentView& files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString fileAt(int row) const;
    // The name, folder and size shown for a row, as a person would copy them.
    QString copyableText(int row) const;

    // Sizes are read again the next time rows are painted (the window came
    // to the front: files may have grown or gone).
    void refreshFileSizes();

    static QString fileName(const QString& path);
    static QString folderPath(const QString& path);

private:
    void follow(const QStringList& now);
    bool followRemovals(const QStringList& now);
    bool followMove(const QStringList& now, qsizetype first, qsizetype end);
    QString sizeText(const QString& path) const;

    ContentView& files_;
    // What the view was last told; shares its data with the window's list.
    QStringList shown_;
    mutable QHash<QString, std::optional<qint64>> sizes_;
};

} // namespace Quorvane
