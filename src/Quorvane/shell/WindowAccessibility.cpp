#include "Quorvane/shell/WindowAccessibility.h"

#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace Quorvane
{

namespace
{

bool isAuxiliaryWindow(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    const QString identifier = WindowManager::identifierOf(&widget);
    return identifier == WindowID::presetManager || identifier == WindowID::settings
        || identifier == WindowID::help || identifier == WindowID::about;
}

// Asked for each class of an object, most derived first; a plain QWidget
// reaches "QWidget" at once. Everything else keeps Qt's own interfaces.
QAccessibleInterface* windowAccessibleFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("QWidget") && isAuxiliaryWindow(*widget)) {
        // Named by its window title (QAccessibleWidget's name of a window).
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (className == QLatin1String("Quorvane::AboutTextBlock"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    // Qt keeps a factory once, however often it is installed.
    QAccessible::installFactory(windowAccessibleFactory);
}

} // namespace Quorvane
