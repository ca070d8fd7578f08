/*
 * Gathers every text that Settings, About, each Help section and the Help menu show, and checks
 * that none names another platform's products or features. A second test checks that each labelled
 * button and each field in Settings and Help carries its label as its accessible name, and that
 * Tab reaches the buttons. Each view is built alone, without the program's windows.
 */
#include "AppearanceTestSupport.h"

#include "Quorvane/shell/AboutView.h"
#include "Quorvane/shell/HelpMenu.h"
#include "Quorvane/shell/HelpView.h"
#include "Quorvane/shell/SettingsView.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTextEdit>

using namespace Quorvane;

namespace
{

// A window opener with no windows whose open and front calls do nothing, so fillHelpMenu can build
// the menu without any real window.
class NoWindows : public HelpWindowOpener
{
public:
    QList<QWidget*> windows() const override { return {}; }
    QString windowIdentifier(QWidget*) const override { return {}; }
    void openWindow(const QString&) override { }
    void bringToFront(QWidget*) override { }
};

// Every text a person can read in a window: labels, buttons, fields, list
// rows, the help text of every section.
QStringList visibleTexts(QWidget& window)
{
    QStringList texts { window.windowTitle() };
    for (QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        texts << button->text();
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        texts << field->placeholderText();
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
    }
    // Every widget is visited again here, so a label's tool tip is gathered as well, and some
    // texts may appear twice; the checks only ask whether a word is present.
    for (QWidget* widget : window.findChildren<QWidget*>())
        texts << widget->accessibleName() << widget->toolTip();
    for (QTextEdit* text : window.findChildren<QTextEdit*>())
        texts << text->toPlainText();
    return texts;
}

class ShellTextsTest : public shelltest::ShellTest
{
};

TEST_F(ShellTextsTest, NoTextNamesAnotherPlatform)
{
    QStringList texts;
    SettingsView settings;
    texts << visibleTexts(settings);
    AboutView about("Quorvane Project", "Fast, professional audio and video conversion for Linux.");
    texts << visibleTexts(about);
    HelpView help;
    // The help view shows only the selected section's text, so each section is selected in turn
    // before its texts are gathered.
    for (HelpSection section : allHelpSections()) {
        help.model().setSelectedSection(section);
        texts << visibleTexts(help);
    }
    NoWindows noWindows;
    QMenu menu;
    fillHelpMenu(menu, noWindows);
    for (QAction* action : menu.actions())
        texts << action->text();

    const QString all = texts.join('\n');
    // Both positive checks show the texts were really gathered; with an empty list the word checks
    // below would pass without testing anything.
    ASSERT_TRUE(all.contains("File Manager Integration"));
    ASSERT_TRUE(all.contains("System Integration"));
    for (const char* word : { "macOS", "Mac", "Finder", "Dock", "Automator", "⌘", "AVFoundation",
             "Core Image", "Core Media", "Metal", "Apple", "App Menu", "sandbox", "GPU" }) {
        // fromUtf8 is needed because one of the words is a non-ASCII symbol.
        const QString needle = QString::fromUtf8(word);
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(needle)) << word << " in: " << text.toStdString();
    }
}

TEST_F(ShellTextsTest, EveryControlIsNamedByItsLabel)
{
    SettingsView settings;
    HelpView help;
    for (QWidget* window : { static_cast<QWidget*>(&settings), static_cast<QWidget*>(&help) }) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty())
                continue; // the line edit's own clear button
            EXPECT_EQ(button->accessibleName(), button->text());
            // Of a one-of-several choice, Tab stops at the chosen segment only.
            if (button->autoExclusive() && !button->isChecked())
                continue;
            EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << button->text().toStdString();
        }
        // A field's only visible label is its placeholder, so its accessible name must match that
        // text.
        for (QLineEdit* field : window->findChildren<QLineEdit*>())
            EXPECT_EQ(field->accessibleName(), field->placeholderText());
    }
}

} // namespace
