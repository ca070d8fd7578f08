#include "Quorvane/progress/FileProgressListModel.h"

namespace Quorvane
{

FileProgressListModel::FileProgressListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void FileProgressListModel::setRecords(const QList<FileConversionProgress>& records)
{
    bool sameFiles = records.size() == records_.size();
    for (qsizetype i = 0; sameFiles && i < records.size(); ++i)
        sameFiles = records[i].id == records_[i].id;
    if (!sameFiles) {
        beginResetModel();
        records_ = records;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i] == records_[i])
            continue;
        records_[i] = records[i];
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
    }
}

int FileProgressListModel::rowCount(const QModelIndex& parent) const
{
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
