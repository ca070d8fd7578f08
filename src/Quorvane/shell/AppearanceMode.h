#pragma once

#include <QList>
#include <QPalette>
#include <QString>

#include <optional>

namespace Quorvane
{

// The application's appearance, stored under "appearanceMode" as its raw value.
enum class AppearanceMode { system, light, dark };

namespace AppearanceKeys
{
inline constexpr const char* appearanceMode = "appearanceMode";
inline constexpr const char* defaultAppearanceMode = "System";
} // namespace AppearanceKeys

// All cases in picker order: system, light, dark.
QList<AppearanceMode> allAppearanceModes();
// "System", "Light", "Dark".
QString rawValue(AppearanceMode mode);
// Exactly one of the three raw values, case-sensitive; nothing for any other text.
std::optional<AppearanceMode> appearanceModeFromRawValue(const QString& rawValue);

// Our own Fusion palettes; both highlight in the interface's accent colour.
QPalette lightPalette();
QPalette darkPalette();

// Sets the application palette now: `system` drops our palette so that the
// platform theme's palette (and its later changes) applies again; `light`
// and `dark` set ours. Every open window follows, as none sets its own.
void setAppearance(AppearanceMode mode);

// Applies a stored raw value on a later turn of the event loop, so a view that
// changes the setting finishes its own update first. Text other than the
// three raw values changes nothing.
void applyAppearance(const QString& mode);

// Applies the appearance stored in the standard user defaults at once. The
// program calls it at start-up, before the first window is shown, so that a
// stored "Dark" is dark from the first frame.
void applyStoredAppearance();

} // namespace Quorvane
