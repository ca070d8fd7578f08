#pragma once

#include "Quorvane/core/FileConversionProgress.h"

#include <QAbstractListModel>
#include <QList>

namespace Quorvane
{

class BatchProgressManager;

// A batch's file records as a list model, following the bookkeeping that
// keeps them. Rows keep their identity by the record's id: a change of one
// record updates its row alone (as cheap with 10,000 rows as with 10), a
// change of many updates their rows in place, and only a change of the files
// themselves resets the list.
class FileProgressListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { RecordRole = Qt::UserRole + 1 };

    explicit FileProgressListModel(const BatchProgressManager& manager, QObject* parent = nullptr);

    const QList<FileConversionProgress>& records() const { return records_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void setRecords(const QList<FileConversionProgress>& records);
    void setRecord(qsizetype row, const FileConversionProgress& record);

    QList<FileConversionProgress> records_;
};

} // namespace Quorvane
