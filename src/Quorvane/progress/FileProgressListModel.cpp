/*
 * Mirrors the manager's file records as a Qt list model. The constructor copies the current list
 * and listens for fileProgressesChangedAt. An in-range index whose id still matches updates that
 * row alone; anything else goes through setRecords, which resets only when the id sequence differs
 * and otherwise compares row by row. Views get dataChanged only for rows whose record actually
 * differs.
 */
#include "Quorvane/progress/FileProgressListModel.h"

#include "Quorvane/core/BatchProgressManager.h"

namespace Quorvane
{

FileProgressListModel::FileProgressListModel(const BatchProgressManager& manager, QObject* parent)
    : QAbstractListModel(parent)
    , records_(manager.fileProgresses())
{
    connect(&manager, &BatchProgressManager::fileProgressesChangedAt, this,
        [this, &manager](qsizetype changed) {
            const QList<FileConversionProgress>& records = manager.fileProgresses();
            // A negative or out-of-range index, or a different id at that row (a file inserted
            // before it, say), falls back to the full comparison.
            if (changed >= 0 && changed < records_.size() && changed < records.size()
                && records_.at(changed).id == records.at(changed).id)
                setRecord(changed, records.at(changed));
            else
                setRecords(records);
        });
}

void FileProgressListModel::setRecords(const QList<FileConversionProgress>& records)
{
    // Files count as the same only if the sizes match and every id matches at the same position.
    bool sameFiles = records.size() == records_.size();
    for (qsizetype i = 0; sameFiles && i < records.size(); ++i)
        sameFiles = records[i].id == records_[i].id;
    if (!sameFiles) {
        beginResetModel();
        records_ = records;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < records.size(); ++i)
        setRecord(i, records[i]);
}

void FileProgressListModel::setRecord(qsizetype row, const FileConversionProgress& record)
{
    // An equal record emits nothing, so identical notifications cause no repaint.
    if (record == records_.at(row))
        return;
    records_[row] = record;
    emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
}

int FileProgressListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no valid index has children.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant FileProgressListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= records_.size())
        return {};
    const FileConversionProgress& record = records_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return record.fileName();
    case Qt::AccessibleDescriptionRole:
        return record.status.displayName();
    case RecordRole:
        return QVariant::fromValue(record);
    default:
        return {};
    }
}

} // namespace Quorvane
