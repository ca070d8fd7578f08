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

#include "Quorvane/core/BatchTestSupport.h"
#include "Quorvane/mainwindow/WindowAlerts.h"

namespace mainwindowtest
{

// A main-window model whose batch converter runs over a fake engine that the
// test finishes file by file; the window's alerts are raised from its state.
// The standard settings store (read by the batch's naming) is the model's.
struct BatchModelFixture {
    testsupport::TempDir dir;
    platform::foundation::UserDefaults defaults { dir.file(QStringLiteral("settings.ini")) };
    Quorvane::PresetStore presetStore;
    RecordingAlertPresenter alerts;
    batchtests::FakeBatchEngine* engine = nullptr;
    std::unique_ptr<Quorvane::ContentView> model;
    std::unique_ptr<Quorvane::WindowAlerts> windowAlerts;

    BatchModelFixture()
    {
        platform::foundation::UserDefaults::setStandardFileForTesting(defaults.filePath());
        auto converter
            = std::make_unique<Quorvane::MediaConverter>([this](ConversionEngine::MemoryManager&) {
                  auto fake = std::make_unique<batchtests::FakeBatchEngine>();
                  engine = fake.get();
                  return fake;
              });
        model
            = std::make_unique<Quorvane::ContentView>(presetStore, std::move(converter), &defaults);
        model->setAlertPresenter(&alerts);
        windowAlerts = std::make_unique<Quorvane::WindowAlerts>(*model);
        QDir().mkpath(dir.file(QStringLiteral("out")));
    }
    ~BatchModelFixture() { platform::foundation::UserDefaults::setStandardFileForTesting({}); }

    // A file in the fixture's folder (made, with a few bytes).
    QString makeFile(const QString& relativePath)
    {
        const QString path = dir.file(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("source");
        return path;
    }

    // Convert's look at the disk and the editor's hand-off come first, each
    // on a thread of its own: the batch starts once they have answered.
    bool waitForBatchEnd()
    {
        return batchtests::processEventsUntil([this] {
            return !model->isCheckingForOverwrite() && !model->isStoringPendingMetadata()
                && !model->mediaConverter().isBatchRunning();
        });
    }
};

} // namespace mainwindowtest

namespace mainwindowtest
{

// A main-window model over the real batch converter and engine, with its own
// settings file as the standard store and its alerts raised from its state.
struct RealModelFixture {
    testsupport::TempDir dir;
    platform::foundation::UserDefaults defaults { dir.file(QStringLiteral("settings.ini")) };
    Quorvane::PresetStore presetStore;
    RecordingAlertPresenter alerts;
    std::unique_ptr<Quorvane::ContentView> model;
    std::unique_ptr<Quorvane::WindowAlerts> windowAlerts;

    RealModelFixture()
    {
        platform::foundation::UserDefaults::setStandardFileForTesting(defaults.filePath());
        model = std::make_unique<Quorvane::ContentView>(presetStore, nullptr, &defaults);
        model->setAlertPresenter(&alerts);
        windowAlerts = std::make_unique<Quorvane::WindowAlerts>(*model);
        QDir().mkpath(dir.file(QStringLiteral("in")));
        QDir().mkpath(dir.file(QStringLiteral("out")));
        model->setOutputDirectory(dir.file(QStringLiteral("out")));
    }
    ~RealModelFixture() { platform::foundation::UserDefaults::setStandardFileForTesting({}); }

    // Convert's look at the disk and the editor's hand-off come first, each
    // on a thread of its own: the batch starts once they have answered.
    bool waitForBatchEnd()
    {
        return batchtests::processEventsUntil([this] {
            return !model->isCheckingForOverwrite() && !model->isStoringPendingMetadata()
                && !model->mediaConverter().isBatchRunning();
        });
    }
};

} // namespace mainwindowtest
