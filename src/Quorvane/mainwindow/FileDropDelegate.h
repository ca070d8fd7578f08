#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <optional>

class QMimeData;
class QObject;

namespace Quorvane
{

// What a file row does with a drag that reaches it: a row dragged onto it
// carries its position as plain text, and the drop moves that file here.
// Text dropped from another program is read the same way. Drags that carry
// file URLs are file drops and are left to the files card.
struct FileDropDelegate {
    // the position of the row that owns the delegate
    qint64 destinationIndex = 0;
    std::function<void(qint64 source, qint64 destination)> onMove;
    // clears the owning row's dragging and drop-target looks
    std::function<void()> onDragEnd;
    std::function<void()> onDropEntered;
    std::function<void()> onDropExited;

    bool validateDrop(const QMimeData& data) const;
    void dropEntered() const;
    void dropExited() const;
    // Always reports the drop as taken. The move runs in a queued step while
    // `context` (the row) still exists.
    bool performDrop(const QMimeData& data, QObject* context) const;

    // A source position: an optional sign and decimal digits only, as UTF-8,
    // within a 64-bit integer. Anything else (spaces included) is none.
    static std::optional<qint64> rowIndexFromText(const QByteArray& bytes);
};

} // namespace Quorvane
