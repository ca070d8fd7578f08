#include "Quorvane/shell/QuorvaneApp.h"
#include "Quorvane/shell/HelpWindowOpener.h"

#include "Quorvane/controls/AccessibleEvents.h"
#include "Quorvane/controls/ScrollWheelGuard.h"
#include "Quorvane/core/AppMemoryManager.h"
#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/core/PresetStore.h"
#include "Quorvane/mainwindow/AlertPresenter.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/shell/AppMenus.h"
#include "Quorvane/shell/InstanceServer.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/MainWindowSizing.h"
#include "Quorvane/shell/QVNAppDelegate.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"
#include "platform/foundation/NotificationHub.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

namespace Quorvane
{

using platform::foundation::NotificationHub;

QuorvaneApp::QuorvaneApp(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , presetStore_(makePresetStore())
    , appMemoryManager_(makeAppMemoryManager())
    , appDelegate_(std::make_unique<QVNAppDelegate>(*this))
    , menus_(std::make_unique<AppMenus>())
    , windowManager_(std::make_unique<WindowManager>())
{
    holdBackChangesOfUnshownWindows();
    // The wheel scrolls the windows' areas rather than the settings in them.
    (new ScrollWheelGuard(this))->installOnApplication();
    registerWindowContents();
    makeHelpActions();
    // Every window carries every command, so each shortcut works from
    // whichever window is in front, the main window shown or not.
    windowManager_->setWindowActions(menus_->actions() + helpActions_->actions());
    windowManager_->setMenuBarFactory([this](QWidget* window) { return makeMenuBar(window); });
    connectMenus();
    connect(&NotificationHub::instance(), &NotificationHub::settingsNotWritable, this,
        &QuorvaneApp::onSettingsNotWritable);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                QMetaObject::invokeMethod(
                    this, &QuorvaneApp::onAppDidBecomeActive, Qt::QueuedConnection);
        });
}

QuorvaneApp::~QuorvaneApp()
{
    // No later launch is taken while the windows go.
    instanceServer_.reset();
    mainWindow_.reset();
    windowManager_.reset();
    helpActions_.reset();
}

std::unique_ptr<PresetStore> QuorvaneApp::makePresetStore()
{
    // A new store holds the built-in presets.
    return std::make_unique<PresetStore>();
}

std::unique_ptr<AppMemoryManager> QuorvaneApp::makeAppMemoryManager()
{
    return std::make_unique<AppMemoryManager>();
}

// One menu bar per window, all of the same actions: a command's shortcut
// stays one shortcut however many bars show it.
QMenuBar* QuorvaneApp::makeMenuBar(QWidget* window) const
{
    return menus_->makeMenuBar(
        window, [this](QMenu& helpMenu) { helpMenu.addActions(helpActions_->actions()); });
}

void QuorvaneApp::connectMenus()
{
    connect(
        menus_->showMainWindowAction(), &QAction::triggered, this, &QuorvaneApp::showMainWindow);
    connect(menus_->settingsAction(), &QAction::triggered, this,
        [this] { openWindowByID(WindowID::settings); });
    connect(menus_->quitAction(), &QAction::triggered, qApp, &QCoreApplication::quit,
        Qt::QueuedConnection);
    connect(menus_->presetManagerAction(), &QAction::triggered, this,
        [this] { openWindowByID(WindowID::presetManager); });
    connect(menus_->aboutAction(), &QAction::triggered, this,
        [this] { openOrFocusWindow(windowScene(WindowID::about)->title, WindowID::about); });
}

void QuorvaneApp::acceptLaterLaunches(std::unique_ptr<InstanceServer> server)
{
    instanceServer_ = std::move(server);
    if (!instanceServer_)
        return;
    connect(instanceServer_.get(), &InstanceServer::filesOpened, appDelegate_.get(),
        &QVNAppDelegate::openFiles);
    connect(instanceServer_.get(), &InstanceServer::reopenRequested, appDelegate_.get(),
        &QVNAppDelegate::applicationShouldHandleReopen);
}

void QuorvaneApp::showMainWindow()
{
    if (!mainWindow_) {
        mainWindow_ = std::make_unique<MainWindow>(*presetStore_,
            options_.makeMediaConverter ? options_.makeMediaConverter() : nullptr,
            options_.alertPresenter);
        mainWindow_->setMenuBar(makeMenuBar(mainWindow_.get()));
        mainWindow_->addActions(helpActions_->actions());
        connect(mainWindow_.get(), &MainWindow::appeared, this, &QuorvaneApp::mainWindowOnAppear);
        windowManager_->setMainWindow(mainWindow_.get());
    }
    WindowManager::bringToFront(mainWindow_.get());
}

QWidget* QuorvaneApp::openWindowByID(const QString& identifier)
{
    return windowManager_->openWindowByID(identifier);
}

QWidget* QuorvaneApp::openOrFocusWindow(const QString& title, const QString& identifier)
{
    return windowManager_->openOrFocusWindow(title, identifier);
}

void QuorvaneApp::postOpenedURL(const QString& path)
{
    NotificationHub::instance().postAddFilesFromFinder({ path });
}

void QuorvaneApp::mainWindowOnAppear()
{
    configureMainWindow();
    tellSettingsNotWritable();
    // The window's content has taken the pending files already when it
    // appeared (it listens before it takes); whatever is left arrived since.
    const QStringList pending = PendingFileURLs::take();
    if (!pending.isEmpty())
        NotificationHub::instance().postAddFilesFromFinder(pending);
}

void QuorvaneApp::onSettingsNotWritable(const QString& filePath)
{
    if (settingsNotWritableTold_)
        return;
    unwritableSettingsFile_ = filePath;
    tellSettingsNotWritable();
}

// Told once per run, through the main window; until it exists the file is
// remembered and told when it first shows.
void QuorvaneApp::tellSettingsNotWritable()
{
    if (settingsNotWritableTold_ || unwritableSettingsFile_.isEmpty())
        return;
    AlertPresenter* presenter = options_.alertPresenter;
    if (!presenter && mainWindow_)
        presenter = mainWindow_->model().alertPresenter();
    if (!presenter)
        return;
    settingsNotWritableTold_ = true;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.title = QStringLiteral("Settings Cannot Be Saved");
    alert.informativeText = QStringLiteral("The settings file %1 cannot be written. Changes to "
                                           "settings last only until Quorvane quits.")
                                .arg(unwritableSettingsFile_);
    alert.buttons = { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal, {} } };
    presenter->present(alert);
}

void QuorvaneApp::configureMainWindow()
{
    if (!mainWindow_)
        return;
    // Sized while it is being shown, before it is on screen; brought forward
    // once it is.
    sizeAndCentreMainWindow(*mainWindow_);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mainWindow_ && mainWindow_->isVisible())
                WindowManager::bringToFront(mainWindow_.get());
        },
        Qt::QueuedConnection);
}

void QuorvaneApp::onAppDidBecomeActive()
{
    if (mainWindow_ && mainWindow_->isVisible()) {
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

} // namespace Quorvane
