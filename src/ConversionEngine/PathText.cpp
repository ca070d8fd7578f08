/*
 * Splits path text: lastPathComponent works on the string alone, while parentDirectory resolves
 * against the current folder and cleans "." and ".." first.
 */
#include "ConversionEngine/PathText.h"

#include <QDir>
#include <QFileInfo>

namespace ConversionEngine
{

namespace
{
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString lastPathComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    // With no slash, lastIndexOf gives −1, so the whole text is returned.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentDirectory(const QString& path)
{
    return QFileInfo(QDir::cleanPath(QDir::current().absoluteFilePath(path))).absolutePath();
}

} // namespace ConversionEngine
