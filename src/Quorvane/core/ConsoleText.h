#pragma once

#include <QDateTime>
#include <QString>

namespace Quorvane
{

// A date as console lines show it: "2024-05-01 10:00:00 +0000" (UTC).
inline QString consoleDateText(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

} // namespace Quorvane
