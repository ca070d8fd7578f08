#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace Quorvane
{

// The program's windows by identifier: the single main window and the four
// kinds of auxiliary window, each with its title and the size it opens at.
struct WindowScene {
    QString identifier;
    QString title;
    QSize defaultSize;
};

namespace WindowID
{
inline const QString main = QStringLiteral("main");
inline const QString settings = QStringLiteral("settings");
inline const QString about = QStringLiteral("about");
inline const QString presetManager = QStringLiteral("preset-manager");
inline const QString help = QStringLiteral("help");
} // namespace WindowID

// The five windows, main first.
const QList<WindowScene>& windowScenes();
// The window with this identifier; nullptr for an unknown one.
const WindowScene* windowScene(const QString& identifier);

} // namespace Quorvane
