#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Quorvane
{

// The help browser's sections, in the order the sidebar lists them.
enum class HelpSection {
    gettingStarted,
    audioConversion,
    videoConversion,
    presets,
    audioLevelProcessing,
    metadataEditor,
    settings,
    troubleshooting,
    technicalDetails,
};

// One titled block of a section: its body is several lines, shown verbatim
// (the "**Label:**" markers included).
struct HelpSubsection {
    QString title;
    QString body;
};

// What the detail pane shows for a section. Only "Getting Started" has a
// welcome heading and a subtitle above its subsections.
struct HelpSectionContent {
    QString heading;
    QString subtitle;
    QList<HelpSubsection> subsections;
};

// All nine sections in sidebar order.
QList<HelpSection> allHelpSections();
// The section's title, which is also its raw value ("Getting Started", ...).
QString helpSectionTitle(HelpSection section);
// Exactly one of the nine titles, case-sensitive; nothing for any other text.
std::optional<HelpSection> helpSectionFromTitle(const QString& title);
// The symbol name of the section's sidebar icon ("play.circle", ...).
QString helpSectionSymbol(HelpSection section);
// The built-in help text of a section.
HelpSectionContent helpSectionContent(HelpSection section);

// The sections whose title contains `searchText`, case-insensitively, in
// sidebar order; all nine for an empty text (a text of spaces is not empty).
QList<HelpSection> filteredHelpSections(const QString& searchText);

} // namespace Quorvane
