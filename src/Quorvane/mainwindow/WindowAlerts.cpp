/*
 * Watches the model's field changes and presents an alert when showingAlert or
 * showOverwriteWarning turns true. Each alert's buttons are closures over the model: they clear
 * the flag that raised the alert, and the overwrite alert's buttons then call cancelOverwrite or
 * confirmOverwrite.
 */
#include "Quorvane/mainwindow/WindowAlerts.h"

#include "Quorvane/mainwindow/ContentView.h"

namespace Quorvane
{

WindowAlerts::WindowAlerts(ContentView& model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
    connect(&model_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        // Only a change to true presents an alert; a change to false, or to any other field, does
        // nothing here.
        if (field == ContentView::Field::showingAlert && model_.showingAlert())
            presentGeneralAlert();
        else if (field == ContentView::Field::showOverwriteWarning && model_.showOverwriteWarning())
            presentOverwriteConfirmation();
    });
}

QString WindowAlerts::overwriteMessage()
{
    return QStringLiteral("This conversion will overwrite the original source file(s). The "
                          "original files will be permanently replaced.\n\nAre you sure you want "
                          "to continue?");
}

void WindowAlerts::presentGeneralAlert()
{
    Alert alert;
    alert.style = model_.alertStyle();
    alert.title = generalAlertTitle();
    alert.informativeText = model_.alertMessage();
    // The button closures capture the model's address rather than this object, so they call the
    // model directly.
    ContentView* model = &model_;
    alert.buttons = { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal,
        [model] { model->setShowingAlert(false); } } };
    model_.presentAlert(alert);
}

void WindowAlerts::presentOverwriteConfirmation()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.title = overwriteTitle();
    alert.informativeText = overwriteMessage();
    ContentView* model = &model_;
    alert.buttons = {
        AlertButton { QStringLiteral("Cancel"), AlertButton::Role::cancel,
            [model] {
                // Both buttons clear the flag first and then run their action on the model.
                model->setShowOverwriteWarning(false);
                model->cancelOverwrite();
            } },
        AlertButton { QStringLiteral("Overwrite"), AlertButton::Role::destructive,
            [model] {
                model->setShowOverwriteWarning(false);
                model->confirmOverwrite();
            } },
    };
    model_.presentAlert(alert);
}

} // namespace Quorvane
