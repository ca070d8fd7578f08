#pragma once

#include "Quorvane/core/FileConversionProgress.h"

#include <QAbstractListModel>
#include <QList>

namespace Quorvane
{

// The batch's file records as a list model. Rows keep their identity by the
// record's id: a change of values updates rows in place, and only a change
// of the files themselves resets the list.
class FileProgressListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { RecordRole = Qt::UserRole + 1 };

    explicit FileProgressListModel(QObject* parent = nullptr);

    void setRecords(const QList<FileConversionProgress>& records);
    const QList<FileConversionProgress>& records() const { return records_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<FileConversionProgress> records_;
};

} // namespace Quorvane
