/*
 * Fills the window manager with one content factory per auxiliary window identifier, and builds
 * the program's single set of Help menu actions on a hidden QMenu. The Help actions reach the
 * windows through WindowManagerHelpOpener, which forwards every request to the WindowManager.
 * makeHelpActions must run before helpActions(), which dereferences that menu.
 */
#include "Quorvane/core/PresetStore.h"
#include "Quorvane/shell/AboutView.h"
#include "Quorvane/shell/HelpMenu.h"
#include "Quorvane/shell/HelpView.h"
#include "Quorvane/shell/HelpWindowOpener.h"
#include "Quorvane/shell/PresetManagerView.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "Quorvane/shell/SettingsView.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QMenu>

// What the auxiliary windows show and what the Help menu offers, in one place.

namespace Quorvane
{

namespace
{

const QString makerName = QStringLiteral("The Quorvane developers");
const QString aboutDescription
    = QStringLiteral("Fast, professional audio and video conversion for Linux.");

// The Help menu's view of the program's windows.
class WindowManagerHelpOpener final : public HelpWindowOpener
{
public:
    // Keeps a reference only, so the window manager must outlive this opener.
    explicit WindowManagerHelpOpener(WindowManager& windows)
        : windows_(windows)
    {
    }

    QList<QWidget*> windows() const override { return windows_.windows(); }
    QString windowIdentifier(QWidget* window) const override
    {
        return WindowManager::identifierOf(window);
    }
    void openWindow(const QString& identifier) override { windows_.openWindowByID(identifier); }
    void bringToFront(QWidget* window) override { WindowManager::bringToFront(window); }

private:
    WindowManager& windows_;
};

} // namespace

void QuorvaneApp::registerWindowContents()
{
    WindowManager& windows = *windowManager_;
    PresetStore& presets = *presetStore_;
    windows.setContentFactory(WindowID::settings, [] { return new SettingsView; });
    windows.setContentFactory(WindowID::help, [] { return new HelpView; });
    windows.setContentFactory(
        WindowID::about, [] { return new AboutView(makerName, aboutDescription); });
    windows.setContentFactory(
        WindowID::presetManager, [&presets] { return new PresetManagerView(presets); });
}

void QuorvaneApp::makeHelpActions()
{
    helpOpener_ = std::make_unique<WindowManagerHelpOpener>(*windowManager_);
    helpActions_ = std::make_unique<QMenu>();
    // The opener is made first and kept in helpOpener_ because fillHelpMenu receives it by
    // reference.
    Quorvane::fillHelpMenu(*helpActions_, *helpOpener_);
}

QList<QAction*> QuorvaneApp::helpActions() const
{
    return helpActions_->actions();
}

} // namespace Quorvane
