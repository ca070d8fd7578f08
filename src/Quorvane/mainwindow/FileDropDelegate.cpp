/*
 * Handles a row dropped on another row: it accepts only text drags without URLs, reads the text as
 * a source position and runs the move callback later from the event loop, and only while the row
 * still exists. The enter and exit callbacks only forward to optional handlers.
 */
#include "Quorvane/mainwindow/FileDropDelegate.h"

#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

namespace Quorvane
{

bool FileDropDelegate::validateDrop(const QMimeData& data) const
{
    // A drag carrying URLs is refused even when it also carries text.
    return data.hasText() && !data.hasUrls();
}

void FileDropDelegate::dropEntered() const
{
    if (onDropEntered)
        onDropEntered();
}

void FileDropDelegate::dropExited() const
{
    if (onDropExited)
        onDropExited();
}

bool FileDropDelegate::performDrop(const QMimeData& data, QObject* context) const
{
    // Clears the row's looks first, so even text that cannot be read ends the drag visuals.
    if (onDragEnd)
        onDragEnd();
    // Reports true even when nothing moves, so the drop counts as taken.
    if (!data.hasText())
        return true;
    const std::optional<qint64> source = rowIndexFromText(data.data(QStringLiteral("text/plain")));
    if (!source)
        return true;
    // The destination and callback are copied, so the queued step does not read this delegate.
    const qint64 destination = destinationIndex;
    const auto move = onMove;
    // The QPointer goes null if the row is deleted before the queued step runs, and the step then
    // does nothing.
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, move, source = *source, destination] {
            // A row dropped on itself (source equal to destination) moves nothing.
            if (guard && move && source != destination)
                move(source, destination);
        },
        Qt::QueuedConnection);
    return true;
}

std::optional<qint64> FileDropDelegate::rowIndexFromText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Invalid UTF-8 and empty text both give no position.
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    // \A and \z anchor the whole text, so " 12" or "12 " fail; an overflowing
    // "99999999999999999999" passes here but fails toLongLong's ok flag.
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace Quorvane
