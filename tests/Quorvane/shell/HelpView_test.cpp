/*
 * Tests the help sections and HelpView. The first checks cover the section data: titles, symbols,
 * parsing a title back to a section, and title search. The view checks cover a search that filters
 * the list while the detail keeps its section, screen-reader support (a notice when nothing
 * matches, a named clear button, a visible focus ring), following section changes posted through
 * NotificationHub, and the Done button. The helpers find widgets by type with findChild, so they
 * rely on the view holding one QListWidget and one QTextEdit.
 */
#include "Quorvane/shell/HelpView.h"

#include "Quorvane/controls/SpokenNotice.h"
#include "platform/foundation/NotificationHub.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QToolButton>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace Quorvane;
using platform::foundation::NotificationHub;

namespace
{

// Turns sections into their titles, keeping their order.
QStringList titles(const QList<HelpSection>& sections)
{
    QStringList result;
    for (HelpSection section : sections)
        result << helpSectionTitle(section);
    return result;
}

// Reads the rows as they are listed after filtering.
QStringList listedTitles(HelpView& view)
{
    QStringList result;
    auto* list = view.findChild<QListWidget*>();
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

// Reads plain text, so markup characters stay as written.
QString detailText(HelpView& view)
{
    return view.findChild<QTextEdit*>()->toPlainText();
}

const QStringList allTitles = { "Getting Started", "Audio Conversion", "Video Conversion",
    "Presets", "Audio Level Processing", "Metadata Editor", "Settings", "Troubleshooting",
    "Technical Details" };

// Parsing needs the exact title: other case, a trailing space, unrelated text and empty text all
// give nullopt.
TEST(HelpSectionTest, TitlesSymbolsAndParsing)
{
    EXPECT_EQ(titles(allHelpSections()), allTitles);
    const QStringList symbols = { "play.circle", "speaker.wave.3", "video", "slider.horizontal.3",
        "waveform", "info.square", "gear", "exclamationmark.triangle", "info.circle" };
    for (int i = 0; i < allHelpSections().size(); ++i) {
        const HelpSection section = allHelpSections().at(i);
        EXPECT_EQ(helpSectionSymbol(section), symbols.at(i));
        EXPECT_EQ(helpSectionFromTitle(allTitles.at(i)), section);
    }
    for (const char* text : { "getting started", "Presets ", "Help", "" })
        EXPECT_EQ(helpSectionFromTitle(QString::fromUtf8(text)), std::nullopt) << text;
}

// Matching is a case-ignoring substring test on titles alone; " " matches the six titles of two or
// more words, "  " matches none, and empty matches all.
TEST(HelpSectionTest, SearchMatchesTitlesOnly)
{
    const struct {
        QString search;
        QStringList expected;
    } cases[] = {
        { "audio", { "Audio Conversion", "Audio Level Processing" } },
        { "AUDIO", { "Audio Conversion", "Audio Level Processing" } },
        { "set", { "Presets", "Settings" } },
        { "loudness", {} }, // spoken of in a body, not in a title
        { " ", // a space is a search text like any other
            { "Getting Started", "Audio Conversion", "Video Conversion", "Audio Level Processing",
                "Metadata Editor", "Technical Details" } },
        { "  ", {} },
        { "", allTitles },
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(filteredHelpSections(c.search)), c.expected) << c.search.toStdString();
}

TEST(HelpViewTest, SearchFiltersTheListAndKeepsTheShownSection)
{
    HelpView view;
    view.show();
    EXPECT_EQ(listedTitles(view), allTitles);
    EXPECT_EQ(view.model().selectedSection(), HelpSection::gettingStarted);

    auto* search = view.findChild<QLineEdit*>();
    EXPECT_EQ(search->placeholderText(), "Search help topics");
    QTest::keyClicks(search, "set");
    EXPECT_EQ(listedTitles(view), (QStringList { "Presets", "Settings" }));
    // The filter hides "Getting Started"; the detail still shows it.
    EXPECT_EQ(view.model().selectedSection(), HelpSection::gettingStarted);
    EXPECT_TRUE(detailText(view).startsWith("Welcome to Quorvane"));
    // The shown section is filtered out, so no row is selected even though the detail still shows
    // it.
    EXPECT_TRUE(view.findChild<QListWidget*>()->selectedItems().isEmpty());

    QTest::keyClicks(search, "xyz");
    EXPECT_TRUE(listedTitles(view).isEmpty());
    EXPECT_EQ(view.model().selectedSection(), HelpSection::gettingStarted);

    search->clear();
    EXPECT_EQ(listedTitles(view), allTitles);
    // Once the list is whole again, the row of the shown section becomes current again.
    EXPECT_EQ(view.findChild<QListWidget*>()->currentItem()->text(), "Getting Started");
}

// What a screen reader needs of the window: a search that stops matching is
// said once, through a notification that shows (Qt passes a change of
// description on without its text); the clear button is named; the text
// area shows that it has the keyboard focus.
TEST(HelpViewTest, ScreenReadersHearNoMatchesAndFindTheClearButtonAndTheFocus)
{
    // The fixed size gives the text area a width and height to grab and compare.
    HelpView view;
    view.resize(700, 500);
    view.show();
    auto* search = view.findChild<QLineEdit*>();
    auto* notice = view.findChild<SpokenNotice*>();
    ASSERT_NE(notice, nullptr);
    QAccessibleInterface* noticeInterface = QAccessible::queryAccessibleInterface(notice);
    ASSERT_NE(noticeInterface, nullptr);
    EXPECT_EQ(noticeInterface->role(), QAccessible::Notification);

    struct Step {
        const char* typed;
        QString notice;
    };
    // "set" matches two titles and leaves the notice empty; "setx" matches none; "setxy" still
    // matches none, and the notice keeps the same text.
    for (const Step& step : { Step { "set", QString() }, Step { "x", "no matching topics" },
             Step { "y", "no matching topics" } }) {
        QTest::keyClicks(search, step.typed);
        EXPECT_EQ(notice->text(), step.notice) << step.typed;
        EXPECT_EQ(noticeInterface->text(QAccessible::Name), step.notice) << step.typed;
        EXPECT_EQ(search->accessibleDescription(), step.notice) << step.typed;
        // The notice keeps a size of zero while its text changes.
        EXPECT_EQ(notice->size(), QSize(0, 0)) << "takes no room";
    }
    search->clear();
    EXPECT_TRUE(notice->text().isEmpty());
    EXPECT_TRUE(search->accessibleDescription().isEmpty());

    QStringList clearButtons;
    // Collects the names of all tool buttons inside the line edit, so a second unnamed button
    // would also fail.
    for (QToolButton* button : search->findChildren<QToolButton*>())
        clearButtons << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    EXPECT_EQ(clearButtons, QStringList { "Clear search" });

    auto* text = view.findChild<QTextEdit*>();
    // The view must be the active window before the text can take focus; focus arrives through
    // events, hence the wait of up to 2000 ms.
    QApplication::setActiveWindow(&view);
    text->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }, 2000));
    const QImage focused = text->grab().toImage();
    search->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text->hasFocus(); }, 2000));
    const QImage unfocused = text->grab().toImage();
    EXPECT_NE(focused, unfocused);
    // The ring is at the edge, around the text.
    bool edgeChanged = false;
    // Compares the three leftmost columns on the middle row, where a ring at the edge would show.
    for (int x = 0; x < 3; ++x)
        edgeChanged
            |= focused.pixel(x, focused.height() / 2) != unfocused.pixel(x, focused.height() / 2);
    EXPECT_TRUE(edgeChanged);
}

TEST(HelpViewTest, ChoosingARowShowsItsTextVerbatim)
{
    HelpView view;
    view.show();
    auto* list = view.findChild<QListWidget*>();
    // Row 3 is Presets, the fourth title; the detail starts with a heading line, then the body.
    list->setCurrentRow(3);
    EXPECT_EQ(view.model().selectedSection(), HelpSection::presets);
    EXPECT_TRUE(detailText(view).startsWith(
        "Preset Management\nPresets save your preferred conversion settings for quick access."));

    list->setCurrentRow(0);
    const QString text = detailText(view);
    EXPECT_TRUE(text.startsWith("Welcome to Quorvane\nProfessional media conversion for Linux"));
    // The "**" markers appear as typed rather than rendered.
    EXPECT_TRUE(text.contains("Supported Formats\n**Audio Input:** MP3")) << text.toStdString();
}

// Neither view is shown and both still update; second starts elsewhere to show that a notification
// overrides an earlier selection.
TEST(HelpViewTest, EveryOpenViewFollowsTheNotification)
{
    HelpView first;
    HelpView second;
    second.model().setSelectedSection(HelpSection::metadataEditor);

    NotificationHub::instance().postHelpSectionChange("Troubleshooting");
    EXPECT_EQ(first.model().selectedSection(), HelpSection::troubleshooting);
    EXPECT_EQ(second.model().selectedSection(), HelpSection::troubleshooting);
    EXPECT_TRUE(detailText(first).startsWith("Common Issues"));

    // Anything that is no section title is ignored.
    for (const char* text : { "", "troubleshooting", "Help", "Quorvane Help" }) {
        // Only exact section titles are accepted, so "Quorvane Help", the menu's wording, changes
        // nothing.
        NotificationHub::instance().postHelpSectionChange(QString::fromUtf8(text));
        EXPECT_EQ(first.model().selectedSection(), HelpSection::troubleshooting) << text;
    }
}

TEST(HelpViewTest, DoneClosesTheWindow)
{
    QWidget window;
    window.setWindowTitle("Help");
    // The view is a child of a plain window; Done hides that enclosing top-level window.
    auto* view = new HelpView(&window);
    (void)view;
    window.show();
    ASSERT_TRUE(window.isVisible());
    QPushButton* done = nullptr;
    // Keeps the last button labelled "Done" if several exist.
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == "Done")
            done = b;
    }
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
