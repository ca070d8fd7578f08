/*
 * Tests the presenter that shows alerts as window-modal QMessageBox children of a window. It
 * covers plain-text display of names that look like markup, a queue that keeps one box open at a
 * time, long text wrapping inside an AlertTextView, a cap on long file lists, copying an alert's
 * text, and what a screen reader hears as the box opens. Tests either hand an Alert to the
 * presenter directly or let the model raise one through it, then find the open box with openBoxes
 * or currentBox, inspect it and close it. Deferred deletes are delivered after a close, so a later
 * lookup sees the next queued box rather than the closed one.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/AlertTextView.h"
#include "Quorvane/mainwindow/MessageBoxAlertPresenter.h"
#include "Quorvane/mainwindow/WindowAlerts.h"

#include <QAccessible>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Quorvane;
using mainwindowtest::ModelFixture;

namespace
{

// Keeps only visible boxes, so a box that was closed but is not yet deleted is not counted.
QList<QMessageBox*> openBoxes(QWidget& window)
{
    QList<QMessageBox*> boxes;
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

} // namespace

// A file name that looks like markup is shown as it is written (a name
// cannot hold "/", so no closing tags).
TEST(MessageBoxAlertPresenter, SkippedFileWithMarkupInItsNameIsShownLiterally)
{
    ModelFixture fixture;
    QWidget window;
    window.show();
    MessageBoxAlertPresenter presenter(&window);
    fixture.model->setAlertPresenter(&presenter);
    // The model puts only the file's name in its text, so "/in/" does not appear in the message.
    fixture.model->showSkippedFilesAlert({ QStringLiteral("/in/<b>x<i>.txt") });

    const QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // The label QMessageBox uses for its informative text, found by its object name.
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    // Both the box and this label are plain text, so "<b>" and "<i>" print as characters instead
    // of changing the font.
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->text(),
        QStringLiteral("The file '<b>x<i>.txt' is not a supported media file."));
    box->close();
}

// A second alert waits for the first to close instead of stacking on it.
TEST(MessageBoxAlertPresenter, AlertsQueueAndButtonsRunTheirActions)
{
    QWidget window;
    window.show();
    MessageBoxAlertPresenter presenter(&window);
    int cancelled = 0;
    Alert first;
    first.title = QStringLiteral("First");
    first.buttons = { AlertButton { QStringLiteral("Cancel"), AlertButton::Role::cancel,
                          [&cancelled] { ++cancelled; } },
        AlertButton { QStringLiteral("Overwrite"), AlertButton::Role::destructive, {} } };
    Alert second;
    second.title = QStringLiteral("Second");
    second.buttons = { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal, {} } };
    presenter.present(first);
    // The second alert arrives while the first is open; only one box is visible until the first
    // closes.
    presenter.present(second);

    QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->text(), QStringLiteral("First"));
    // Escape answers the cancel button; the destructive one is not the default.
    EXPECT_EQ(boxes.first()->escapeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_NE(boxes.first()->defaultButton()->text(), QStringLiteral("Overwrite"));
    // Each button's accessible name is its visible text.
    for (QPushButton* button : boxes.first()->findChildren<QPushButton*>())
        EXPECT_EQ(button->accessibleName(), button->text());

    // Clicking Cancel runs its action and closes the box; delivering deferred deletes removes the
    // first box before the next lookup, which then finds the second.
    qobject_cast<QPushButton*>(boxes.first()->escapeButton())->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cancelled, 1);
    boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->text(), QStringLiteral("Second"));
    boxes.first()->close();
}

// A 250-byte file name wraps inside the box: the box stays narrower than the
// name and shows the whole sentence, which reads as written.
TEST(MessageBoxAlertPresenter, LongFileNameWrapsWithTheSentenceWhole)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    MessageBoxAlertPresenter presenter(&window);
    // 246 'n' plus ".wav" gives 250 characters, all ASCII, so 250 UTF-8 bytes.
    const QString name = QString(QLatin1Char('n')).repeated(246) + QStringLiteral(".wav");
    ASSERT_EQ(name.toUtf8().size(), 250);
    Alert alert;
    alert.title = QStringLiteral("Quorvane");
    alert.informativeText = QStringLiteral("The file '") + name
        + QStringLiteral("' is not a supported media file. Choose another file.");
    alert.buttons = { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal, {} } };
    presenter.present(alert);

    const QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    // Lets the box lay itself out before its sizes are measured.
    QCoreApplication::processEvents();
    auto* informative = box->findChild<AlertTextView*>(QStringLiteral("alertInformativeText"));
    ASSERT_NE(informative, nullptr);
    EXPECT_TRUE(informative->isVisible());
    EXPECT_EQ(informative->toPlainText(), alert.informativeText);
    EXPECT_EQ(box->informativeText(), alert.informativeText);
    // A box narrower than the name on one line proves the name wrapped; heightForWidth not above
    // the view's height and no scroll bar prove every line is shown.
    EXPECT_LT(box->width(), QFontMetrics(informative->font()).horizontalAdvance(name));
    EXPECT_LE(informative->heightForWidth(informative->width()), informative->height());
    EXPECT_FALSE(informative->verticalScrollBar()->isVisible());
    EXPECT_TRUE(
        box->rect().contains(QRect(informative->mapTo(box, QPoint(0, 0)), informative->size())));
    box->close();
}

namespace
{

// Sets the default locale for the test's scope; saved is built before the constructor body runs,
// so it holds the previous default that the destructor puts back.
struct LocaleForTest {
    explicit LocaleForTest(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleForTest() { QLocale::setDefault(saved); }
    QLocale saved;
};

// Builds count paths with a six-digit, zero-padded index: i = 39 gives notes-000039.txt.
QStringList refusedFiles(int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files.append(
            QStringLiteral("/home/me/Documents/notes-%1.txt").arg(i, 6, 10, QLatin1Char('0')));
    return files;
}

} // namespace

// Refusing 10,000 files names the first ones and says how many more there
// are: the alert is no taller than the screen and is made of as many widgets
// and text lines as an alert of two names.
TEST(MessageBoxAlertPresenter, RefusalOfTenThousandFilesFitsTheScreen)
{
    // US English groups thousands with a comma, so the count left over prints as "9,960".
    const LocaleForTest english(QLocale(QLocale::English, QLocale::UnitedStates));
    ModelFixture fixture;
    QWidget window;
    window.show();
    MessageBoxAlertPresenter presenter(&window);
    fixture.model->setAlertPresenter(&presenter);

    struct Shown {
        int widgets = 0;
        int lines = 0;
        int height = 0;
        QString text;
    };
    // Presents one refusal, records the box's widget count, text lines, frame height and text,
    // checks that it fits the screen, then closes and deletes it so the next call's currentBox is
    // the new box.
    auto show = [&](int count) {
        fixture.model->showSkippedFilesAlert(refusedFiles(count));
        QMessageBox* box = presenter.currentBox();
        EXPECT_NE(box, nullptr);
        if (!box)
            return Shown {};
        QCoreApplication::processEvents();
        auto* view = box->findChild<AlertTextView*>(QStringLiteral("alertInformativeText"));
        EXPECT_NE(view, nullptr);
        const Shown shown { int(box->findChildren<QWidget*>().size()), view ? view->lineCount() : 0,
            box->frameGeometry().height(), box->informativeText() };
        EXPECT_LE(box->frameGeometry().height(), box->screen()->availableGeometry().height());
        EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()))
            << count << " names";
        box->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    };

    const Shown two = show(2);
    // Of 10,000 names the first 40 are listed (000000 through 000039) and the rest are counted:
    // 10,000 − 40 = 9,960.
    const Shown many = show(10'000);
    EXPECT_TRUE(two.text.endsWith(QStringLiteral("notes-000000.txt, notes-000001.txt")));
    EXPECT_TRUE(many.text.startsWith(
        QStringLiteral("The following files are not supported media files and were skipped:"
                       "\n\nnotes-000000.txt, notes-000001.txt, ")));
    EXPECT_TRUE(many.text.endsWith(QStringLiteral("notes-000039.txt and 9,960 more")));
    // The same widget count shows that the names share one text view rather than getting a widget
    // each.
    EXPECT_EQ(many.widgets, two.widgets);
    EXPECT_LE(many.lines, 40);
    EXPECT_LE(many.height, 1080);
}

// What is copied from an alert is what it says: a path or a name too long
// for a line is broken on screen only.
TEST(MessageBoxAlertPresenter, CopiedTextIsTheTextShown)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    MessageBoxAlertPresenter presenter(&window);
    // A directory name of 120 'x' makes the path too long for one line in a 600-pixel window.
    const QString path = QStringLiteral("/media/me/EOS_DIGITAL/DCIM/100CANON/")
        + QString(QLatin1Char('x')).repeated(120) + QStringLiteral("/MVI_0001.MOV");
    Alert alert;
    alert.style = Alert::Style::critical;
    alert.title = QStringLiteral("Quorvane");
    alert.informativeText = QStringLiteral("The output was already written for “") + path
        + QStringLiteral("” earlier in this batch.");
    alert.buttons = { AlertButton { QStringLiteral("OK"), AlertButton::Role::normal, {} } };
    presenter.present(alert);
    QMessageBox* box = presenter.currentBox();
    ASSERT_NE(box, nullptr);
    QCoreApplication::processEvents();
    auto* view = box->findChild<AlertTextView*>(QStringLiteral("alertInformativeText"));
    ASSERT_NE(view, nullptr);
    // The path does not fit one line: it is broken on screen.
    ASSERT_GT(view->lineCount(), 2);

    // Ctrl+C on the alert copies all of it.
    QApplication::clipboard()->clear();
    // With nothing selected, Ctrl+C on the box copies the title, a blank line and the whole
    // informative text, without the breaks added by wrapping.
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(
        QApplication::clipboard()->text(), QStringLiteral("Quorvane\n\n") + alert.informativeText);

    // A selection copies just what is selected.
    QTextCursor cursor(view->document());
    // Selects exactly the path inside the view's document, from its first character to its last.
    const qsizetype start = alert.informativeText.indexOf(path);
    cursor.setPosition(int(start));
    cursor.setPosition(int(start + path.size()), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C in the view copies only the selection, again without the on-screen breaks.
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    // Ctrl+C on the box copies that selection too.
    QApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    box->close();
}

namespace
{

// What a screen reader says as an alert opens: its name, then every text in
// it that is shown, labels nothing and is not the name again.
QStringList spokenAsItOpens(QWidget* box)
{
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
    if (!alert)
        return {};
    const QString name = alert->text(QAccessible::Name);
    QStringList spoken { name };
    // std::function lets the lambda call itself to walk the whole accessible tree; invisible nodes
    // are skipped.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!child || child->state().invisible)
                continue;
            const QString text = child->text(QAccessible::Name);
            // Counts static text only when it labels nothing, is not empty and is not already part
            // of the alert's name, so the title is not heard twice.
            if (child->role() == QAccessible::StaticText && child->relations().isEmpty()
                && !text.isEmpty() && !name.contains(text))
                spoken << text;
            walk(child);
        }
    };
    walk(alert);
    return spoken;
}

} // namespace

// Every alert is heard whole as it opens, its title and its text, while its
// text stays a text that can be selected and copied.
TEST(MessageBoxAlertPresenter, AlertIsSpokenWholeAsItOpens)
{
    struct Case {
        Alert::Style style;
        QString title;
        QString text;
        QStringList buttons;
    };
    const QList<Case> cases {
        { Alert::Style::critical, QStringLiteral("Quorvane"),
            QStringLiteral("An unexpected error occurred: The file “notes.mp4” is not a media "
                           "file that can be read."),
            { QStringLiteral("OK") } },
        { Alert::Style::warning, WindowAlerts::overwriteTitle(), WindowAlerts::overwriteMessage(),
            { QStringLiteral("Cancel"), QStringLiteral("Overwrite") } },
        { Alert::Style::informational, QStringLiteral("Unsupported File Types"),
            QStringLiteral("The following files are not supported media files and were "
                           "skipped:\n\nnotes.txt, cover.pdf"),
            { QStringLiteral("OK") } },
    };
    QWidget window;
    window.resize(600, 400);
    window.show();
    MessageBoxAlertPresenter presenter(&window);
    // Each case is presented only after the previous box has been closed and events processed, so
    // currentBox is this case's box.
    for (const Case& entry : cases) {
        Alert alert;
        alert.style = entry.style;
        alert.title = entry.title;
        alert.informativeText = entry.text;
        for (const QString& button : entry.buttons)
            alert.buttons.append(AlertButton { button,
                button == QStringLiteral("Cancel") ? AlertButton::Role::cancel
                                                   : AlertButton::Role::normal,
                {} });
        presenter.present(alert);
        QMessageBox* box = presenter.currentBox();
        ASSERT_NE(box, nullptr);
        // The box must be exposed before its accessible tree is read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->role(), QAccessible::AlertMessage);
        // Exactly the title and then the text must be heard: nothing is missing and nothing is
        // said twice.
        EXPECT_EQ(spokenAsItOpens(box), (QStringList { entry.title, entry.text }))
            << entry.title.toStdString();
        auto* view = box->findChild<AlertTextView*>();
        ASSERT_NE(view, nullptr);
        // The spoken text is the same text the view shows, selectable and copyable.
        EXPECT_EQ(view->toPlainText(), entry.text);
        box->close();
        QCoreApplication::processEvents();
    }
}
