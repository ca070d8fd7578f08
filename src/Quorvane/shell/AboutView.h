#pragma once

#include "platform/foundation/Clock.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QLabel;

namespace Quorvane
{

// The about window's texts as one focus stop, with a visible focus ring;
// screen readers read it as text (WindowAccessibility).
class AboutTextBlock : public QWidget
{
    Q_OBJECT

public:
    explicit AboutTextBlock(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The content of the about window: icon, name, description, maker, version
// and a copyright line with the current year. Escape closes its window. Name and version are read
// from the application's information each time the view is shown.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    // Keys of the application information; a value that is not text counts
    // as absent.
    static constexpr const char* displayNameKey = "displayName";
    static constexpr const char* nameKey = "name";
    static constexpr const char* shortVersionKey = "shortVersion";
    static constexpr const char* buildKey = "build";

    using InfoSource = std::function<QVariantMap()>;

    // `info` defaults to applicationInfo(); `clock` gives the copyright year.
    AboutView(QString companyName, QString shortDescription, InfoSource info = applicationInfo,
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        QWidget* parent = nullptr);

    // The application object's information: its display name (when it was
    // set apart from the name), name and version, and the build from the
    // application object's "applicationBuild" property when the program sets
    // one.
    static QVariantMap applicationInfo();

    QString companyName() const { return companyName_; }
    QString shortDescription() const { return shortDescription_; }

    // The display name, else the name, else "Quorvane".
    QString aboutAppName() const;
    // "v" + version, then " (" + build + ")" when the build is not empty and
    // differs from the version.
    QString aboutVersionText() const;
    // The copyright line with the current local year.
    QString copyrightText() const;

    // Reads name, version and year again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString companyName_;
    QString shortDescription_;
    InfoSource info_;
    platform::foundation::Clock& clock_;
    AboutTextBlock* textBlock_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* copyrightLabel_ = nullptr;
};

} // namespace Quorvane
