/*
 * Holds one help window's search text and selected section, and emits a change signal only when a
 * value actually differs. A hub notification carrying a section's title selects that section
 * through the same setter.
 */
#include "Quorvane/shell/HelpViewModel.h"

#include "platform/foundation/NotificationHub.h"

namespace Quorvane
{

HelpViewModel::HelpViewModel(QObject* parent)
    : QObject(parent)
{
    connect(&platform::foundation::NotificationHub::instance(),
        &platform::foundation::NotificationHub::helpSectionChange, this,
        &HelpViewModel::onHelpSectionChange);
}

void HelpViewModel::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged();
}

void HelpViewModel::setSelectedSection(HelpSection section)
{
    if (section == selectedSection_)
        return;
    selectedSection_ = section;
    emit selectedSectionChanged();
}

QList<HelpSection> HelpViewModel::filteredSections() const
{
    // Computed anew from the current search text on each call; no filtered list is cached.
    return filteredHelpSections(searchText_);
}

void HelpViewModel::onHelpSectionChange(const QString& sectionTitle)
{
    if (const std::optional<HelpSection> section = helpSectionFromTitle(sectionTitle))
        setSelectedSection(*section);
}

} // namespace Quorvane
