#include "platform/foundation/NotificationHub.h"

#include <QCoreApplication>
#include <QThread>

namespace platform::foundation
{

NotificationHub::NotificationHub()
{
    // Observers expect delivery on the GUI thread even when a worker thread
    // happens to be the first to touch the hub.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

NotificationHub& NotificationHub::instance()
{
    static NotificationHub* hub = new NotificationHub; // lives until the process ends
    return *hub;
}

template <typename Emit> void NotificationHub::deliver(Emit emitSignal)
{
    if (QThread::currentThread() == thread())
        emitSignal();
    else
        QMetaObject::invokeMethod(this, emitSignal, Qt::QueuedConnection);
}

void NotificationHub::postAddFilesFromFinder(const QStringList& filePaths)
{
    deliver([this, filePaths] { emit addFilesFromFinder(filePaths); });
}

void NotificationHub::postMemoryPressureDetected()
{
    deliver([this] { emit memoryPressureDetected(); });
}

void NotificationHub::postHelpSectionChange(const QString& section)
{
    deliver([this, section] { emit helpSectionChange(section); });
}

void NotificationHub::postSettingsNotWritable(const QString& filePath)
{
    deliver([this, filePath] { emit settingsNotWritable(filePath); });
}

} // namespace platform::foundation
