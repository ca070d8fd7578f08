/*
 * Sets up the window's state and holds a few small operations: the remembered output folder kept
 * in user defaults, memory-pressure logging, and the answers to the overwrite confirmation. When
 * no converter or defaults are handed in, the constructor makes a new converter and uses the
 * standard defaults. It starts the output folder at home Downloads. It then wires the metadata
 * hand-off, the memory-pressure observer, the use-source-directory handler and the settings change
 * handlers.
 */
#include "Quorvane/mainwindow/ContentView.h"

#include "Quorvane/mainwindow/PendingMetadataWriter.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>

namespace Quorvane
{

using platform::foundation::Console;
using platform::foundation::NotificationHub;
using platform::foundation::UserDefaults;

namespace
{
const QString defaultOutputDirectoryKey = QStringLiteral("defaultOutputDirectoryPath");
}

ContentView::ContentView(PresetStore& presetStore, std::unique_ptr<MediaConverter> mediaConverter,
    UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , presetStore_(presetStore)
    , mediaConverter_(
          mediaConverter ? std::move(mediaConverter) : std::make_unique<MediaConverter>())
    , defaults_(defaults ? *defaults : UserDefaults::standard())
    , outputDirectory_(homeDownloadsPath())
    , metadataCustomCreationDate_(QDateTime::currentDateTime())
{
    initMetadataHandOff();
    // One observer per window, removed with it.
    memoryPressureObserver_ = connect(&NotificationHub::instance(),
        &NotificationHub::memoryPressureDetected, this, &ContentView::onMemoryPressureDetected);
    // "Use source file directory" has its own change handler.
    connect(this, &ContentView::fieldChanged, this, [this](Field field) {
        if (field == Field::useSourceDirectory)
            onUseSourceDirectoryChange(useSourceDirectory_);
    });
    installChangeHandlers();
}

ContentView::~ContentView() = default;

void ContentView::presentAlert(const Alert& alert) const
{
    if (alertPresenter_)
        alertPresenter_->present(alert);
}

QString ContentView::homeDownloadsPath()
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

QString ContentView::defaultOutputDirectoryPath() const
{
    // A stored value wins even when it is empty, so home Downloads is used only while nothing is
    // stored.
    return defaults_.string(defaultOutputDirectoryKey).value_or(homeDownloadsPath());
}

void ContentView::setDefaultOutputDirectoryPath(const QString& path)
{
    // Nothing stored compares unequal to any path, so the first write always stores and emits.
    if (defaults_.string(defaultOutputDirectoryKey) == path)
        return;
    defaults_.setString(defaultOutputDirectoryKey, path);
    emit fieldChanged(Field::defaultOutputDirectoryPath);
}

void ContentView::restoreOutputDirectoryFromPath()
{
    const QString path = defaultOutputDirectoryPath();
    // An empty stored path leaves the current output folder unchanged.
    if (path.isEmpty())
        return;
    setOutputDirectory(path);
}

void ContentView::onMemoryPressureDetected()
{
    Console::line(QStringLiteral("⚠️ Memory pressure detected in ContentView"));
}

void ContentView::cancelOverwrite()
{
    setPendingConversionSettings(std::nullopt);
}

void ContentView::confirmOverwrite()
{
    if (!pendingConversionSettings_)
        return;
    // Copied first: clearing the pending setting on the next line destroys the value a reference
    // would point into.
    const PendingConversion pending = *pendingConversionSettings_;
    setPendingConversionSettings(std::nullopt);
    performConversion(pending.settings, pending.fileOptions, pending.deinterlacingSettings);
}

} // namespace Quorvane
