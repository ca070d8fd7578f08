#pragma once

#include "Quorvane/core/FileConversionProgress.h"

#include <QDialog>

namespace Quorvane
{

// One label and value line of the detail sheet.
class DetailRow : public QWidget
{
    Q_OBJECT

public:
    DetailRow(const QString& label, const QString& value, QWidget* parent = nullptr);
};

// The detail sheet of one file, as its record stood when it was chosen:
// name, status, progress, times, speed and sizes. A window-modal sheet over
// the progress view, closed with "Close" or Escape.
class FileDetailView : public QDialog
{
    Q_OBJECT

public:
    explicit FileDetailView(const FileConversionProgress& fileProgress, const QDateTime& now,
        QWidget* parent = nullptr);

    // The lines shown, label and value, in order.
    static QList<std::pair<QString, QString>> lines(
        const FileConversionProgress& fileProgress, const QDateTime& now);
};

} // namespace Quorvane
