#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;

namespace
{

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
    fixture.model->showSkippedFilesAlert({ QStringLiteral("/in/<b>x<i>.txt") });

    const QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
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
    presenter.present(second);

    QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->text(), QStringLiteral("First"));
    // Escape answers the cancel button; the destructive one is not the default.
    EXPECT_EQ(boxes.first()->escapeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_NE(boxes.first()->defaultButton()->text(), QStringLiteral("Overwrite"));
    for (QPushButton* button : boxes.first()->findChildren<QPushButton*>())
        EXPECT_EQ(button->accessibleName(), button->text());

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
    QCoreApplication::processEvents();
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(QString(informative->text()).remove(QChar(0x200B)), alert.informativeText);
    EXPECT_LT(box->width(), QFontMetrics(informative->font()).horizontalAdvance(name));
    EXPECT_LE(informative->heightForWidth(informative->width()), informative->height());
    EXPECT_TRUE(
        box->rect().contains(QRect(informative->mapTo(box, QPoint(0, 0)), informative->size())));
    box->close();
}
