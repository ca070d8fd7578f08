#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace platform::foundation
{

// The process-wide notifications, one typed signal each. Observers connect to
// the signal; posters call the matching post function from any thread. A post
// made on the hub's thread (the GUI thread) is delivered at once, before the
// call returns; a post from another thread is delivered later on the hub's
// thread.
class NotificationHub final : public QObject
{
    Q_OBJECT
public:
    // The notifications' names.
    static constexpr const char* addFilesFromFinderName = "AddFilesFromFinder";
    static constexpr const char* memoryPressureDetectedName = "memoryPressureDetected";
    static constexpr const char* helpSectionChangeName = "helpSectionChange";

    // Created on first use and moved to the application's thread when there
    // is an application object.
    static NotificationHub& instance();

    void postAddFilesFromFinder(const QStringList& filePaths);
    void postMemoryPressureDetected();
    void postHelpSectionChange(const QString& section);
    // A settings store could not write its file (`filePath`).
    void postSettingsNotWritable(const QString& filePath);

signals:
    void addFilesFromFinder(const QStringList& filePaths);
    void memoryPressureDetected();
    void helpSectionChange(const QString& section);
    void settingsNotWritable(const QString& filePath);

private:
    NotificationHub();
    template <typename Emit> void deliver(Emit emitSignal);
};

} // namespace platform::foundation
