/*
 * Keeps the appearance and the default output folder in the standard user defaults, and keeps
 * every live model in a process-wide list. A setter writes only a changed value, then announces
 * the key to all live models. Each model emits its own change signal and, for the appearance,
 * applies it. The shown folder, defaultOutputDirectory_, is a per-model copy that only viewShown
 * and defaultOutputDirectoryChosen refresh.
 */
#include "Quorvane/shell/SettingsViewModel.h"

#include "Quorvane/shell/AppearanceMode.h"

#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QList>

namespace Quorvane
{

namespace
{

platform::foundation::UserDefaults& defaults()
{
    return platform::foundation::UserDefaults::standard();
}

QString appearanceKey()
{
    return QString::fromLatin1(AppearanceKeys::appearanceMode);
}

QString outputDirectoryKey()
{
    return QString::fromLatin1(SettingsViewModel::defaultOutputDirectoryPathKey);
}

// Every live model, so that a value stored through one reaches the others.
QList<SettingsViewModel*>& liveModels()
{
    static QList<SettingsViewModel*> models;
    return models;
}

} // namespace

SettingsViewModel::SettingsViewModel(QObject* parent)
    : QObject(parent)
    , defaultOutputDirectory_(fallbackOutputDirectoryPath())
{
    // Registered for the model's whole life; the destructor removes it, so announcements reach
    // only live models.
    liveModels().append(this);
}

SettingsViewModel::~SettingsViewModel()
{
    liveModels().removeOne(this);
}

QString SettingsViewModel::appearanceMode() const
{
    return defaults()
        .string(appearanceKey())
        .value_or(QString::fromLatin1(AppearanceKeys::defaultAppearanceMode));
}

void SettingsViewModel::setAppearanceMode(const QString& mode)
{
    // Compares with the effective value, so storing "System" while nothing is stored writes and
    // announces nothing.
    if (mode == appearanceMode())
        return;
    defaults().setString(appearanceKey(), mode);
    announceStoredValueChange(appearanceKey());
}

QString SettingsViewModel::defaultOutputDirectoryPath() const
{
    return defaults().string(outputDirectoryKey()).value_or(fallbackOutputDirectoryPath());
}

void SettingsViewModel::setDefaultOutputDirectoryPath(const QString& path)
{
    // Compares with the stored optional, not the fallback: while nothing is stored, storing the
    // fallback path still writes it.
    if (defaults().string(outputDirectoryKey()) == path)
        return;
    defaults().setString(outputDirectoryKey(), path);
    announceStoredValueChange(outputDirectoryKey());
}

QString SettingsViewModel::fallbackOutputDirectoryPath()
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

void SettingsViewModel::viewShown()
{
    applyAppearance(appearanceMode());
    const QString path = defaultOutputDirectoryPath();
    if (path != defaultOutputDirectory_) {
        defaultOutputDirectory_ = path;
        emit defaultOutputDirectoryChanged();
    }
}

void SettingsViewModel::defaultOutputDirectoryChosen(const QString& path)
{
    if (path.isEmpty())
        return;
    // The shown folder updates first, so this model's signal fires even when the stored path
    // already matches and nothing is announced.
    if (path != defaultOutputDirectory_) {
        defaultOutputDirectory_ = path;
        emit defaultOutputDirectoryChanged();
    }
    setDefaultOutputDirectoryPath(path);
}

void SettingsViewModel::announceStoredValueChange(const QString& key)
{
    const QList<SettingsViewModel*> models = liveModels(); // a slot may end a model
    // The announcing model is in the list too, so it hears its own change the same way as the
    // others.
    for (SettingsViewModel* model : models)
        model->storedValueChanged(key);
}

void SettingsViewModel::storedValueChanged(const QString& key)
{
    if (key == appearanceKey()) {
        emit appearanceModeChanged();
        applyAppearance(appearanceMode());
    } else if (key == outputDirectoryKey()) {
        emit defaultOutputDirectoryPathChanged();
    }
}

} // namespace Quorvane
