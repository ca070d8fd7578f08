#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace Quorvane
{

class AlertPresenter;
class AppMemoryManager;
class AppMenus;
class InstanceServer;
class MainWindow;
class MediaConverter;
class PresetStore;
class QVNAppDelegate;
class HelpWindowOpener;
class WindowManager;

// For tests: how the main window gets its batch converter and shows its
// alerts (its own converter and message boxes when empty).
struct QuorvaneAppOptions {
    std::function<std::unique_ptr<MediaConverter>()> makeMediaConverter;
    AlertPresenter* alertPresenter = nullptr;
};

// The program: its two process-wide objects (the preset store and the memory
// monitor), its windows by identifier, its menus and its delegate for files
// from outside. Made on the GUI thread after the QApplication; everything
// here runs on that thread.
class QuorvaneApp : public QObject
{
    Q_OBJECT

public:
    using Options = QuorvaneAppOptions;

    explicit QuorvaneApp(Options options = {}, QObject* parent = nullptr);
    // Closes every window; the main window's batch converter stops a
    // running batch on the way.
    ~QuorvaneApp() override;

    // The program's entry: hands a launch's files to a running program, or
    // becomes the program and shows the main window with them.
    static int main(int argc, char** argv);

    static std::unique_ptr<PresetStore> makePresetStore();
    static std::unique_ptr<AppMemoryManager> makeAppMemoryManager();

    PresetStore& presetStore() const { return *presetStore_; }
    AppMemoryManager& appMemoryManager() const { return *appMemoryManager_; }
    QVNAppDelegate& appDelegate() const { return *appDelegate_; }
    WindowManager& windowManager() const { return *windowManager_; }
    AppMenus& menus() const { return *menus_; }
    // Nullptr until the main window is first shown.
    MainWindow* mainWindow() const { return mainWindow_.get(); }

    // Listens for later launches through `server` (kept for the program's life).
    void acceptLaterLaunches(std::unique_ptr<InstanceServer> server);

    // "Show Main Window" and the reopen request: makes the main window the
    // first time, shows it again when it was closed, and brings it forward.
    void showMainWindow();
    // Opens a new window of the group (never "main").
    QWidget* openWindowByID(const QString& identifier);
    // Brings forward the window with this title, or opens one of `identifier`.
    QWidget* openOrFocusWindow(const QString& title, const QString& identifier);
    // The main window's open-URL handler: posts the file as a one-element
    // "AddFilesFromFinder" list.
    void postOpenedURL(const QString& path);
    // Runs each time the main window is shown.
    void mainWindowOnAppear();
    void configureMainWindow();
    void onAppDidBecomeActive();

    // The Help menu's items before "About Quorvane" (F1 among them), one set
    // for the program: every window's Help menu shows them and every window
    // carries them.
    QList<QAction*> helpActions() const;

    // A setting could not be stored: the person is told once per run which
    // file could not be written.
    void onSettingsNotWritable(const QString& filePath);

private:
    void tellSettingsNotWritable();
    void registerWindowContents();
    void makeHelpActions();
    void connectMenus();
    QMenuBar* makeMenuBar(QWidget* window) const;

    Options options_;
    std::unique_ptr<PresetStore> presetStore_;
    std::unique_ptr<AppMemoryManager> appMemoryManager_;
    std::unique_ptr<QVNAppDelegate> appDelegate_;
    std::unique_ptr<AppMenus> menus_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<HelpWindowOpener> helpOpener_;
    // Holds the Help menu's actions; never shown itself.
    std::unique_ptr<QMenu> helpActions_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<InstanceServer> instanceServer_;
    QString unwritableSettingsFile_;
    bool settingsNotWritableTold_ = false;
};

} // namespace Quorvane
