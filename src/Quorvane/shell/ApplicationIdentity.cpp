/*
 * Sets the running application's name, version, desktop entry name and window icon from fixed
 * strings and the QUORVANE_VERSION macro.
 */
#include "Quorvane/shell/ApplicationIdentity.h"

#include <QApplication>

namespace Quorvane
{

QString applicationVersion()
{
    return QStringLiteral(QUORVANE_VERSION);
}

QIcon applicationIcon()
{
    // The themed icon named quorvane wins; the built-in resource icon is only the fallback.
    return QIcon::fromTheme(
        QStringLiteral("quorvane"), QIcon(QStringLiteral(":/icons/quorvane.svg")));
}

void applyApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(applicationVersion());
    QApplication::setDesktopFileName(QStringLiteral("quorvane"));
    QApplication::setWindowIcon(applicationIcon());
}

} // namespace Quorvane
