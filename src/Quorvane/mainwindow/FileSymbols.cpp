/*
 * Maps a file path to a type symbol name and colour by matching its lower-cased extension against
 * four fixed groups, falling back to a plain document symbol in the palette's placeholder colour.
 */
#include "Quorvane/mainwindow/FileSymbols.h"

#include <QFileInfo>

namespace Quorvane::FileSymbols
{

TypeSymbol typeSymbolFor(const QString& path, const QPalette& palette)
{
    struct Kind {
        QStringList extensions;
        const char* symbol;
        QColor color;
    };
    // The platform's blue, orange, red and green.
    static const Kind kinds[] = {
        { { "mp4", "mov", "avi", "mkv", "m4v" }, "video", QColor(0, 122, 255) },
        { { "mp3", "wav", "aiff", "flac", "m4a", "aac" }, "music.note", QColor(255, 149, 0) },
        { { "pdf" }, "doc.text", QColor(255, 59, 48) },
        { { "jpg", "jpeg", "png", "gif", "bmp", "tiff" }, "photo", QColor(52, 199, 89) },
    };
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the text after the last dot counts, and a dot at the start of the name gives none:
    // "Clip.MOV" yields "mov", while ".profile" yields an empty extension that matches no group.
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    for (const Kind& kind : kinds) {
        if (!extension.isEmpty() && kind.extensions.contains(extension))
            return { QString::fromLatin1(kind.symbol), kind.color };
    }
    return { QStringLiteral("doc"), palette.color(QPalette::PlaceholderText) };
}

} // namespace Quorvane::FileSymbols
