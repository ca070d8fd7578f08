/*
 * Maps the stored appearance setting to application palettes. rawValue and
 * appearanceModeFromRawValue convert between the enum and the stored text. lightPalette and
 * darkPalette build full palettes around one accent colour. setAppearance installs one of them or
 * the default palette; applyAppearance does so from text on a later turn of the event loop, while
 * applyStoredAppearance reads the user defaults and applies at once.
 */
#include "Quorvane/shell/AppearanceMode.h"

#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QColor>
#include <QTimer>

namespace Quorvane
{

namespace
{

// sRGB 0.42, 0.25, 0.75: the accent colour of the interface.
const QColor accentColor = QColor::fromRgbF(0.42f, 0.25f, 0.75f);

// Sets the four text roles for one colour group, so each palette below fills a group with one
// call.
void setGroupColours(QPalette& palette, QPalette::ColorGroup group, const QColor& windowText,
    const QColor& text, const QColor& buttonText, const QColor& placeholder)
{
    palette.setColor(group, QPalette::WindowText, windowText);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::ButtonText, buttonText);
    palette.setColor(group, QPalette::PlaceholderText, placeholder);
}

} // namespace

QList<AppearanceMode> allAppearanceModes()
{
    return { AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark };
}

QString rawValue(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system:
        return QStringLiteral("System");
    case AppearanceMode::light:
        return QStringLiteral("Light");
    case AppearanceMode::dark:
        return QStringLiteral("Dark");
    }
    // Reached only for a value outside the three enumerators; the empty string it returns matches
    // no mode when parsed.
    return {};
}

std::optional<AppearanceMode> appearanceModeFromRawValue(const QString& text)
{
    // Parsing compares against rawValue of each mode, so the two directions cannot drift apart;
    // "dark" in lower case matches nothing.
    for (AppearanceMode mode : allAppearanceModes()) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xec, 0xec, 0xec));
    p.setColor(QPalette::Base, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf4, 0xf4));
    p.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    p.setColor(QPalette::Light, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    p.setColor(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::BrightText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    p.setColor(QPalette::ToolTipText, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::Highlight, accentColor);
    p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::Link, accentColor);
    // darker(120) makes visited links a shade darker than the accent.
    p.setColor(QPalette::LinkVisited, accentColor.darker(120));
    const QColor text(0x1d, 0x1d, 0x1f);
    // Active and Inactive get the same colours, so text does not change when a window loses focus.
    setGroupColours(p, QPalette::Active, text, text, text, QColor(0x86, 0x86, 0x8b));
    setGroupColours(p, QPalette::Inactive, text, text, text, QColor(0x86, 0x86, 0x8b));
    const QColor disabled(0xa0, 0xa0, 0xa0);
    // Disabled uses one grey for every text role, placeholder included.
    setGroupColours(p, QPalette::Disabled, disabled, disabled, disabled, disabled);
    return p;
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::Light, QColor(0x55, 0x55, 0x58));
    p.setColor(QPalette::Midlight, QColor(0x47, 0x47, 0x4a));
    p.setColor(QPalette::Mid, QColor(0x2f, 0x2f, 0x31));
    p.setColor(QPalette::Dark, QColor(0x19, 0x19, 0x1a));
    p.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::BrightText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Highlight, accentColor);
    p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    // On the dark background the link colours are lightened instead, visited ones less so.
    p.setColor(QPalette::Link, accentColor.lighter(150));
    p.setColor(QPalette::LinkVisited, accentColor.lighter(120));
    const QColor text(0xe6, 0xe6, 0xe8);
    setGroupColours(p, QPalette::Active, text, text, text, QColor(0x98, 0x98, 0x9d));
    setGroupColours(p, QPalette::Inactive, text, text, text, QColor(0x98, 0x98, 0x9d));
    const QColor disabled(0x6e, 0x6e, 0x72);
    setGroupColours(p, QPalette::Disabled, disabled, disabled, disabled, disabled);
    return p;
}

void setAppearance(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system:
        // A palette with nothing set hands the application back to the
        // platform theme's palette.
        QApplication::setPalette(QPalette());
        return;
    case AppearanceMode::light:
        QApplication::setPalette(lightPalette());
        return;
    case AppearanceMode::dark:
        QApplication::setPalette(darkPalette());
        return;
    }
}

void applyAppearance(const QString& mode)
{
    // Parsing happens before scheduling, so unknown text queues nothing.
    const std::optional<AppearanceMode> parsed = appearanceModeFromRawValue(mode);
    if (!parsed)
        return;
    // With qApp as context, the call is dropped if the application object is gone before the event
    // loop runs it; the parsed mode is captured by value.
    QTimer::singleShot(0, qApp, [mode = *parsed] { setAppearance(mode); });
}

void applyStoredAppearance()
{
    // A missing key falls back to "System"; a stored value that matches no mode leaves the current
    // palette as it is.
    const QString stored
        = platform::foundation::UserDefaults::standard()
              .string(QString::fromLatin1(AppearanceKeys::appearanceMode))
              .value_or(QString::fromLatin1(AppearanceKeys::defaultAppearanceMode));
    if (const std::optional<AppearanceMode> mode = appearanceModeFromRawValue(stored))
        setAppearance(*mode);
}

} // namespace Quorvane
