#pragma once

#include <QObject>

namespace Quorvane
{

class ContentView;

// Raises the main window's two alerts from its state: the general alert while
// `showingAlert` is true and the overwrite confirmation while
// `showOverwriteWarning` is true. Pressing a button closes the alert, sets its
// flag back to false and runs the button's action.
class WindowAlerts : public QObject
{
    Q_OBJECT

public:
    explicit WindowAlerts(ContentView& model, QObject* parent = nullptr);

    static QString generalAlertTitle() { return QStringLiteral("Quorvane"); }
    static QString overwriteTitle() { return QStringLiteral("Overwrite Original Files?"); }
    static QString overwriteMessage();

private:
    void presentGeneralAlert();
    void presentOverwriteConfirmation();

    ContentView& model_;
};

} // namespace Quorvane
