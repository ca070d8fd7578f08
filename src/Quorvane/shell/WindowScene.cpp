/*
 * A fixed table of the five window groups, built once on first use and searched linearly by
 * identifier.
 */
#include "Quorvane/shell/WindowScene.h"

namespace Quorvane
{

const QList<WindowScene>& windowScenes()
{
    static const QList<WindowScene> scenes {
        { WindowID::main, QStringLiteral("Quorvane"), QSize(1000, 700) },
        { WindowID::settings, QStringLiteral("Settings"), QSize(480, 480) },
        { WindowID::about, QStringLiteral("About Quorvane"), QSize(360, 320) },
        { WindowID::presetManager, QStringLiteral("Preset Manager"), QSize(700, 550) },
        { WindowID::help, QStringLiteral("Help"), QSize(600, 700) },
    };
    return scenes;
}

const WindowScene* windowScene(const QString& identifier)
{
    // The pointer returned points into the static list, so it stays valid for the whole program.
    for (const WindowScene& scene : windowScenes()) {
        if (scene.identifier == identifier)
            return &scene;
    }
    return nullptr;
}

} // namespace Quorvane
