#pragma once

#include <QObject>
#include <QString>

namespace Quorvane
{

// The state of one settings window: the appearance and the default output
// folder, both read from and written to the standard user defaults at once.
// Every settings window shows the same stored values: a change made in one
// reaches the others. While the model exists, each change of the stored
// appearance is applied to the application.
class SettingsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appearanceMode READ appearanceMode WRITE setAppearanceMode NOTIFY
            appearanceModeChanged)
    Q_PROPERTY(QString defaultOutputDirectoryPath READ defaultOutputDirectoryPath WRITE
            setDefaultOutputDirectoryPath NOTIFY defaultOutputDirectoryPathChanged)
    Q_PROPERTY(QString defaultOutputDirectory READ defaultOutputDirectory NOTIFY
            defaultOutputDirectoryChanged)

public:
    static constexpr const char* defaultOutputDirectoryPathKey = "defaultOutputDirectoryPath";
    static constexpr const char* chooserPrompt = "Choose Default Output Directory";

    explicit SettingsViewModel(QObject* parent = nullptr);
    ~SettingsViewModel() override;

    // The stored raw value, "System" while nothing is stored. It may be text
    // that is no appearance (then no theme segment is selected).
    QString appearanceMode() const;
    void setAppearanceMode(const QString& mode);

    // The stored folder path; while nothing is stored, the folder the main
    // window then uses: the home folder's "Downloads".
    QString defaultOutputDirectoryPath() const;
    void setDefaultOutputDirectoryPath(const QString& path);
    static QString fallbackOutputDirectoryPath();

    // The folder the window shows and where the folder chooser opens; taken
    // from defaultOutputDirectoryPath each time the window is shown.
    QString defaultOutputDirectory() const { return defaultOutputDirectory_; }

    // The window was shown: applies the stored appearance and refreshes the
    // shown folder.
    void viewShown();
    // The folder chooser confirmed `path`; an empty path (cancel) changes
    // nothing. Only the path is stored: no write test, no bookmark.
    void defaultOutputDirectoryChosen(const QString& path);

signals:
    void appearanceModeChanged();
    void defaultOutputDirectoryPathChanged();
    void defaultOutputDirectoryChanged();

private:
    void storedValueChanged(const QString& key);
    static void announceStoredValueChange(const QString& key);

    QString defaultOutputDirectory_;
};

} // namespace Quorvane
