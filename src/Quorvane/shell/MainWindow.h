#pragma once

#include <QMainWindow>

#include <memory>

namespace Quorvane
{

class AlertPresenter;
class ContentView;
class MainWindowView;
class MediaConverter;
class PresetStore;
class WindowAlerts;

// The main window: the window's state model, its view, and the alerts raised
// from that state. Closing it only hides it, so its files and settings are
// there again when it is shown; the window and its batch converter end with
// the program.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `mediaConverter` and `alertPresenter` are for tests; the window makes
    // its own batch converter and shows alerts as message boxes otherwise.
    MainWindow(PresetStore& presetStore, std::unique_ptr<MediaConverter> mediaConverter = nullptr,
        AlertPresenter* alertPresenter = nullptr, QWidget* parent = nullptr);
    // Tears down the view first, then the state with its batch converter: a
    // running batch stops and leaves no partial output.
    ~MainWindow() override;

    ContentView& model() const { return *model_; }
    MainWindowView* view() const { return view_; }

signals:
    // The window was shown (again); its content has run its own appearance.
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<AlertPresenter> ownPresenter_;
    std::unique_ptr<ContentView> model_;
    std::unique_ptr<WindowAlerts> alerts_;
    MainWindowView* view_ = nullptr;
    bool shown_ = false;
};

} // namespace Quorvane
