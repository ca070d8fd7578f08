/*
 * Keeps the list in a function-local static created on first use; take swaps it out, so the stored
 * list is left empty.
 */
#include "Quorvane/mainwindow/PendingFileURLs.h"

namespace Quorvane
{

namespace
{
QStringList& pendingList()
{
    static QStringList files;
    return files;
}
} // namespace

void PendingFileURLs::append(const QStringList& files)
{
    pendingList().append(files);
}

QStringList PendingFileURLs::take()
{
    QStringList taken;
    taken.swap(pendingList());
    return taken;
}

bool PendingFileURLs::isEmpty()
{
    return pendingList().isEmpty();
}

} // namespace Quorvane
