#pragma once

#include "Quorvane/shell/HelpContent.h"

#include <QList>
#include <QObject>
#include <QString>

namespace Quorvane
{

// The state of one help window: the search text and the selected section.
// Each help window has its own; all of them follow "helpSectionChange" for as
// long as they exist. Searching filters the list only: the selected section
// stays shown even when the filter hides its row.
class HelpViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    explicit HelpViewModel(QObject* parent = nullptr);

    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);

    HelpSection selectedSection() const { return selectedSection_; }
    void setSelectedSection(HelpSection section);

    // The sections the sidebar lists for the current search text.
    QList<HelpSection> filteredSections() const;

    // A "helpSectionChange" carrying a section title selects that section;
    // any other text is ignored.
    void onHelpSectionChange(const QString& sectionTitle);

signals:
    void searchTextChanged();
    void selectedSectionChanged();

private:
    QString searchText_;
    HelpSection selectedSection_ = HelpSection::gettingStarted;
};

} // namespace Quorvane
