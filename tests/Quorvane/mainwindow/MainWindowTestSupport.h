#pragma once

#include "Quorvane/core/PresetStore.h"
#include "Quorvane/mainwindow/AlertPresenter.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QList>

#include <memory>

namespace mainwindowtest
{

// Records the alerts the window asks for; tests press their buttons.
class RecordingAlertPresenter : public Quorvane::AlertPresenter
{
public:
    void present(const Quorvane::Alert& alert) override { alerts.append(alert); }

    // Presses the button with this text on the oldest open alert and closes it.
    bool press(const QString& buttonText)
    {
        if (alerts.isEmpty())
            return false;
        const Quorvane::Alert alert = alerts.takeFirst();
        for (const Quorvane::AlertButton& button : alert.buttons) {
            if (button.text == buttonText) {
                if (button.action)
                    button.action();
                return true;
            }
        }
        return false;
    }

    QList<Quorvane::Alert> alerts;
};

// A main-window model over its own settings file and preset store.
struct ModelFixture {
    testsupport::TempDir dir;
    platform::foundation::UserDefaults defaults { dir.file(QStringLiteral("settings.ini")) };
    Quorvane::PresetStore presetStore;
    RecordingAlertPresenter alerts;
    std::unique_ptr<Quorvane::ContentView> model;

    ModelFixture()
        : model(std::make_unique<Quorvane::ContentView>(presetStore, nullptr, &defaults))
    {
        model->setAlertPresenter(&alerts);
    }
};

// Leaves the store without any preset.
inline void emptyPresetStore(Quorvane::PresetStore& store)
{
    while (!store.allPresets().isEmpty())
        store.deletePreset(store.allPresets().first().id());
}

} // namespace mainwindowtest
