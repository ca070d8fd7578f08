/*
 * Keeps every symbol drawing in one name-keyed table. Each entry pairs an optional icon-theme name
 * with an SVG body on a 24-unit grid, where the colour is written as the placeholder "C". The
 * bodies are built at compile time from adjacent string literals, with three macros supplying the
 * shared round stroke, the cut-out style and the folded page. The macros are undefined right after
 * the table, so nothing later in the file sees them. The table sits in an anonymous namespace, so
 * findSymbolShape is its only way out, and the renderer in Symbols.cpp swaps each quoted "C" for
 * the real colour before drawing.
 */
#include "Quorvane/symbols/SymbolTable.h"

#include <QHash>

namespace Quorvane
{

namespace
{

// Outlines are drawn with one round 2-unit line unless a shape says else.
#define SYMBOL_STROKE                                                                              \
    R"(fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round")"
// Marks inside a filled disc are cut out of it.
#define SYMBOL_CUT_OUT R"(fill="none" stroke="#000" stroke-linecap="round" comp-op="dst-out")"

// A page with a folded top-right corner.
#define SYMBOL_PAGE                                                                                \
    R"(<path )" SYMBOL_STROKE                                                                      \
    R"( d="M4.8 1.92H14.592L19.2 6.528V22.08H4.8ZM14.592 1.92V6.528H19.2"/>)"

// Built on the first call and kept for the rest of the program: the function-local static is
// initialised once, thread-safely under C++11 rules, and being const it never changes, so pointers
// to its entries stay valid. An empty first member ({}) means no theme icon fits that symbol.
// Widths are in grid units: SYMBOL_STROKE's width of 2 gives 2-pixel lines on a 24-pixel icon and
// 1-pixel lines on a 12-pixel one. SYMBOL_CUT_OUT leaves its width to each entry, which appends it
// after the macro.
const QHash<QString, SymbolShape>& table()
{
    // A colour must appear exactly as the quoted value "C", since that is what the renderer
    // replaces. SYMBOL_CUT_OUT uses "#000" instead because under dst-out only the stroke's
    // coverage counts: it erases what lies beneath, and "doc.on.doc" uses a dst-out rectangle to
    // clear the back page before the front page is drawn. The last three entries scale a 16-unit
    // drawing by 1.5 to fill the grid (16 × 1.5 = 24). They need the svg raw-string delimiter
    // because their text contains )" which would end a plain raw string.
    static const QHash<QString, SymbolShape> shapes = {
        // Files and the file list.
        { QStringLiteral("doc"), { {}, SYMBOL_PAGE } },
        { QStringLiteral("doc.text"),
            { {}, SYMBOL_PAGE R"(<path )" SYMBOL_STROKE R"( d="M7.68 11.5968H16.32M7.68 14.6208H16.32M7.68 17.6448H16.32"/>)" } },
        { QStringLiteral("doc.on.doc"),
            { {},
                // The front page hides the back page's lines beneath it.
                R"(<path )" SYMBOL_STROKE R"( d="M3.36 1.44H11.8464L15.84 5.4336V17.28H3.36ZM11.8464 1.44V5.4336H15.84"/>)"
                R"(<rect x="6.16" y="4.72" width="16.48" height="19.84" fill="#000" comp-op="dst-out"/>)"
                R"(<path )" SYMBOL_STROKE R"( d="M8.16 6.72H16.6464L20.64 10.7136V22.56H8.16ZM16.6464 6.72V10.7136H20.64"/>)" } },
        { QStringLiteral("video"),
            { QStringLiteral("video-x-generic"),
                R"(<g )" SYMBOL_STROKE R"(><rect x="1.44" y="6.72" width="14.4" height="10.56" rx="1.92"/>)"
                R"(<path d="M17.28 11.04L23.04 7.2V16.8L17.28 12.96Z"/></g>)" } },
        { QStringLiteral("music.note"),
            { QStringLiteral("audio-x-generic"),
                R"(<g )" SYMBOL_STROKE R"(><ellipse cx="8.4" cy="18" rx="3.6" ry="2.64" fill="C"/>)"
                R"(<path d="M11 18V2.88"/><path d="M11 2.88C13.88 4.8 18.2 6.24 15.8 11.04"/></g>)" } },
        { QStringLiteral("photo"),
            { {},
                R"(<g )" SYMBOL_STROKE R"(><rect x="1.92" y="4.32" width="20.16" height="15.36" rx="1.92"/>)"
                R"(<path d="M3.36 17.76L9.12 11.52L13.44 14.88L16.32 13.44L20.64 17.76"/>)"
                R"(<circle cx="17.28" cy="8.16" r="1.2" fill="C"/></g>)" } },
        { QStringLiteral("plus.circle.fill"),
            { {},
                R"(<circle cx="12" cy="12" r="12" fill="C"/>)"
                R"(<path )" SYMBOL_CUT_OUT R"( stroke-width="2.88" d="M6 12H18M12 6V18"/>)" } },

        // Discs with a mark, as the progress views show each file's state.
        { QStringLiteral("xmark.circle.fill"),
            { {},
                R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
                R"(<path )" SYMBOL_CUT_OUT R"( stroke-width="2.4" d="M8 8L16 16M16 8L8 16"/>)" } },
        { QStringLiteral("checkmark.circle.fill"),
            { {},
                R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
                R"(<path )" SYMBOL_CUT_OUT R"( stroke-width="2.4" stroke-linejoin="round" d="M7 12.5L10.5 16L17 8.5"/>)" } },
        { QStringLiteral("minus.circle.fill"),
            { {},
                R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
                R"(<path )" SYMBOL_CUT_OUT R"( stroke-width="2.4" d="M7 12H17"/>)" } },
        { QStringLiteral("pause.circle.fill"),
            { {},
                R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
                R"(<path )" SYMBOL_CUT_OUT R"( stroke-width="2.4" d="M9.5 8V16M14.5 8V16"/>)" } },

        // The progress views' figures.
        { QStringLiteral("clock"),
            { {}, R"(<g )" SYMBOL_STROKE R"(><circle cx="12" cy="12" r="9"/><path d="M12 6.5V12L16 14"/></g>)" } },
        { QStringLiteral("timer"),
            { {},
                R"(<g )" SYMBOL_STROKE R"(><circle cx="12" cy="12" r="9"/><path d="M12 6.5V12L16 14"/>)"
                R"(<path d="M10 1.5H14"/></g>)" } },
        { QStringLiteral("gearshape.2"),
            { {},
                R"(<g )" SYMBOL_STROKE R"(><path d="M19 12H22M16.9497 16.9497L19.0711 19.0711M12 19V22)"
                R"(M7.05025 16.9497L4.92893 19.0711M5 12H2M7.05025 7.05025L4.92893 4.92893M12 5V2)"
                R"(M16.9497 7.05025L19.0711 4.92893"/><circle cx="12" cy="12" r="7"/>)"
                R"(<circle cx="12" cy="12" r="2.5"/></g>)" } },
        { QStringLiteral("chart.bar.xaxis"),
            { {}, R"(<path )" SYMBOL_STROKE R"( d="M3 21H21M7 18V12M12 18V5M17 18V9"/>)" } },
        { QStringLiteral("chart.line.uptrend.xyaxis"),
            { {}, R"(<path )" SYMBOL_STROKE R"( d="M3 3V21H21M6 17L11 11L14 14L20 6"/>)" } },
        { QStringLiteral("speedometer"),
            { {}, R"(<path )" SYMBOL_STROKE R"( d="M22 14A10 10 0 0 0 2 14M12 14L17 8"/>)" } },
        { QStringLiteral("memorychip"),
            { {},
                R"(<g )" SYMBOL_STROKE R"(><rect x="5" y="5" width="14" height="14" rx="2"/>)"
                R"(<path d="M8 2V5M8 19V22M2 8H5M19 8H22M12 2V5M12 19V22M2 12H5M19 12H22)"
                R"(M16 2V5M16 19V22M2 16H5M19 16H22"/></g>)" } },
        { QStringLiteral("arrow.down.circle"),
            { {},
                R"(<g )" SYMBOL_STROKE R"(><circle cx="12" cy="12" r="9"/><path d="M12 7V17M8 13L12 17L16 13"/></g>)" } },
        { QStringLiteral("chevron.down"), { {}, R"(<path )" SYMBOL_STROKE R"( d="M6 9L12 15L18 9"/>)" } },
        { QStringLiteral("chevron.up"), { {}, R"(<path )" SYMBOL_STROKE R"( d="M6 15L12 9L18 15"/>)" } },

        // Settings, Help and the Preset Manager.
        { QStringLiteral("exclamationmark.triangle"),
            { {},
                R"(<path d="M12 3 L22 20.5 H2 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
                R"(<path d="M12 9 V14" stroke="C" stroke-width="2" stroke-linecap="round"/>)"
                R"(<circle cx="12" cy="17.2" r="1.2" fill="C"/>)" } },
        { QStringLiteral("play.circle"),
            { {},
                R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="C" stroke-width="1.8"/>)"
                R"(<path d="M10 8 L16 12 L10 16 Z" fill="C"/>)" } },
        { QStringLiteral("speaker.wave.3"),
            { {},
                R"(<path d="M2 9 H6 L11 5 V19 L6 15 H2 Z" fill="C"/>)"
                R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round">)"
                R"(<path d="M14 9.5 A3.5 3.5 0 0 1 14 14.5"/><path d="M16.5 7 A7 7 0 0 1 16.5 17"/>)"
                R"(<path d="M19 4.5 A10.5 10.5 0 0 1 19 19.5"/></g>)" } },
        { QStringLiteral("slider.horizontal.3"),
            { QStringLiteral("preferences-system"),
                R"(<g stroke="C" stroke-width="1.8" stroke-linecap="round">)"
                R"(<path d="M3 6 H21"/><path d="M3 12 H21"/><path d="M3 18 H21"/></g>)"
                R"(<g fill="C"><circle cx="8" cy="6" r="2.6"/><circle cx="16" cy="12" r="2.6"/>)"
                R"(<circle cx="10" cy="18" r="2.6"/></g>)" } },
        { QStringLiteral("waveform"),
            { {},
                R"(<g stroke="C" stroke-width="2" stroke-linecap="round">)"
                R"(<path d="M3 10 V14"/><path d="M6 7 V17"/><path d="M9 4 V20"/><path d="M12 8 V16"/>)"
                R"(<path d="M15 5 V19"/><path d="M18 9 V15"/><path d="M21 11 V13"/></g>)" } },
        { QStringLiteral("info.square"),
            { {},
                R"(<rect x="3" y="3" width="18" height="18" rx="3.5" fill="none" stroke="C" stroke-width="1.8"/>)"
                R"(<circle cx="12" cy="7.8" r="1.3" fill="C"/>)"
                R"(<path d="M12 11 V17" stroke="C" stroke-width="2" stroke-linecap="round"/>)" } },
        { QStringLiteral("info.circle"),
            { {},
                R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="C" stroke-width="1.8"/>)"
                R"(<circle cx="12" cy="7.8" r="1.3" fill="C"/>)"
                R"(<path d="M12 11 V17" stroke="C" stroke-width="2" stroke-linecap="round"/>)" } },
        { QStringLiteral("gear"),
            { {},
                R"(<g fill="none" stroke="C" stroke-width="2">)"
                R"(<circle cx="12" cy="12" r="6.5"/><circle cx="12" cy="12" r="2.5"/></g>)"
                R"(<g stroke="C" stroke-width="3" stroke-linecap="round">)"
                R"(<path d="M12 2.5 V5"/><path d="M12 19 V21.5"/><path d="M2.5 12 H5"/><path d="M19 12 H21.5"/>)"
                R"(<path d="M5.3 5.3 L7 7"/><path d="M17 17 L18.7 18.7"/><path d="M5.3 18.7 L7 17"/>)"
                R"(<path d="M17 7 L18.7 5.3"/></g>)" } },
        // Drawn on a 16-unit grid.
        { QStringLiteral("plus"),
            { QStringLiteral("list-add"),
                R"svg(<g transform="scale(1.5)"><path d="M8 3v10M3 8h10" stroke="C" stroke-width="1.6" stroke-linecap="round"/></g>)svg" } },
        { QStringLiteral("minus"),
            { QStringLiteral("list-remove"),
                R"svg(<g transform="scale(1.5)"><path d="M3 8h10" stroke="C" stroke-width="1.6" stroke-linecap="round"/></g>)svg" } },
        { QStringLiteral("arrow.clockwise"),
            { QStringLiteral("view-refresh"),
                R"svg(<g transform="scale(1.5)" fill="none" stroke="C" stroke-width="1.5" stroke-linecap="round">)svg"
                R"(<path d="M12.9 9A5 5 0 1 1 11.5 4.4"/>)"
                R"(<path d="M12.6 1.8V5.4H9" stroke-linejoin="round"/></g>)" } },
    };
    // The same object on every call, so pointers and iterators taken from separate calls refer to
    // one hash.
    return shapes;
}

#undef SYMBOL_PAGE
#undef SYMBOL_CUT_OUT
#undef SYMBOL_STROKE

} // namespace

// Exact, case-sensitive lookup by name. The result points into the static table, so callers may
// keep it for the program's life and must not free it. It is null for a name the table lacks,
// which the functions in Symbols.cpp turn into a null icon or a dot.
const SymbolShape* findSymbolShape(const QString& name)
{
    // Both table() calls return the same hash, so the iterator from constFind can be compared with
    // that hash's constEnd.
    const auto found = table().constFind(name);
    // &*found is the address of the value stored in the table, not of a copy.
    return found == table().constEnd() ? nullptr : &*found;
}

} // namespace Quorvane
