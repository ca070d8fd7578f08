#include "Quorvane/shell/QuorvaneApp.h"
#include "Quorvane/shell/HelpWindowOpener.h"

#include "Quorvane/core/AppMemoryManager.h"
#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/core/PresetStore.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/mainwindow/ScrollWheelGuard.h"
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
    // The wheel scrolls the windows' areas rather than the settings in them.
    (new ScrollWheelGuard(this))->installOnApplication();
    windowManager_->setWindowActions(menus_->actions());
    registerWindowContents();
    connectMenus();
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
        mainWindow_->setMenuBar(menus_->makeMenuBar(
            mainWindow_.get(), [this](QMenu& helpMenu) { fillHelpMenu(helpMenu); }));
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
    // The window's content has taken the pending files already when it
    // appeared (it listens before it takes); whatever is left arrived since.
    const QStringList pending = PendingFileURLs::take();
    if (!pending.isEmpty())
        NotificationHub::instance().postAddFilesFromFinder(pending);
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
