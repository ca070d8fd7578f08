#include "MainWindowTestSupport.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/mainwindow/CardSurface.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/OutputPreviewBox.h"
#include "support/Utf8String.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::BatchModelFixture;

namespace
{

using testsupport::s;

QString accessibleText(QWidget* widget, QAccessible::Text which)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(which) : QString();
}

QString describe(const QWidget* widget)
{
    if (!widget)
        return s("(nothing)");
    return QString::fromLatin1(widget->metaObject()->className()) + s(" '") + widget->objectName()
        + s("' ") + widget->accessibleName();
}

// The main window's content, shown and active, over a batch the test finishes.
struct ShownWindow {
    BatchModelFixture f;
    MainWindowView view { *f.model };
    QPushButton* convert = nullptr;
    QPushButton* stop = nullptr;

    ShownWindow()
    {
        view.resize(1100, 800);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        convert = view.findChild<QPushButton*>(s("convertButton"));
        stop = view.findChild<QPushButton*>(s("stopButton"));
        EXPECT_TRUE(convert && stop);
    }

    void listFiles(const QStringList& names)
    {
        QStringList files;
        for (const QString& name : names)
            files.append(f.makeFile(s("in/") + name));
        f.model->setSelectedFiles(files);
        f.model->setOutputDirectory(f.dir.file(s("out")));
    }

    // Until the batch converts and the engine holds its first file: the
    // engine is called only after the file's placement, on a thread of its
    // own, so the window says "converting" before there is a file to finish.
    bool waitUntilConverting()
    {
        const bool converting = batchtests::processEventsUntil([this] {
            return f.model->mediaConverter().isConverting() && f.engine && !f.engine->calls.empty();
        });
        batchtests::processPendingEvents();
        return converting;
    }

    QWidget* focus() const { return QApplication::focusWidget(); }
};

// Whether the focused part of `control` is inside the scroll area's
// viewport (all of it; of a list, its current row), or the control is not
// in the area at all.
bool shownByArea(QScrollArea* area, QWidget* control)
{
    if (!control || !area->widget()->isAncestorOf(control))
        return true;
    QRect focused(QPoint(0, 0), control->size());
    if (auto* list = qobject_cast<QAbstractItemView*>(control)) {
        if (!list->currentIndex().isValid())
            return false;
        focused = list->visualRect(list->currentIndex());
        focused.moveTopLeft(list->viewport()->mapTo(control, focused.topLeft()));
    }
    const QRect inViewport(control->mapTo(area->viewport(), focused.topLeft()), focused.size());
    return area->viewport()->rect().contains(inViewport);
}

// Presses Tab (or Shift+Tab) on whatever has focus, `steps` times round the
// window's chain, starting with the area scrolled to `start`; each control
// that takes focus must be on screen.
void walkFocusChain(ShownWindow& w, bool forward, int start, int steps)
{
    QScrollBar* bar = w.view.scrollArea()->verticalScrollBar();
    bar->setValue(start);
    for (int step = 0; step < steps; ++step) {
        QWidget* from = w.focus();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_TRUE(shownByArea(w.view.scrollArea(), w.focus()))
            << (forward ? "Tab" : "Shift+Tab") << " from " << describe(from).toStdString() << " to "
            << describe(w.focus()).toStdString() << " at " << bar->value();
    }
}

} // namespace

// Convert and Stop each hide when pressed: the focus goes to the control that
// takes their place, never down the chain to a file's Remove button. While a
// stopped batch finishes its file, Convert is disabled and says why.
TEST(KeyboardFocus, ConvertHandsFocusToStopAndStopToTheFilesList)
{
    ShownWindow w;
    w.listFiles({ s("a.wav"), s("b.wav"), s("c.wav") });
    const QString help = w.convert->toolTip();

    w.convert->setFocus();
    QTest::keyClick(w.convert, Qt::Key_Space);
    ASSERT_TRUE(w.waitUntilConverting());
    EXPECT_EQ(w.focus(), w.stop) << describe(w.focus()).toStdString();
    ASSERT_EQ(w.f.engine->calls.size(), 1u);

    QTest::keyClick(w.stop, Qt::Key_Space);
    batchtests::processPendingEvents();
    ASSERT_TRUE(w.f.model->mediaConverter().isBatchRunning());
    EXPECT_FALSE(w.convert->isHidden());
    EXPECT_FALSE(w.convert->isEnabled());
    EXPECT_EQ(w.focus(), w.view.filesList()) << describe(w.focus()).toStdString();
    EXPECT_EQ(w.convert->toolTip(), s("Stopping after a.wav…"));
    EXPECT_EQ(accessibleText(w.convert, QAccessible::Description), s("Stopping after a.wav…"));

    // The running file ends: Convert is back with its help, the files stay.
    ASSERT_TRUE(batchtests::processEventsUntil(
        [&] { return !w.f.model->mediaConverter().enhancedProgressTracker()->isActive(); }));
    w.f.engine->succeed(0);
    ASSERT_TRUE(w.f.waitForBatchEnd());
    batchtests::processPendingEvents();
    EXPECT_TRUE(w.convert->isEnabled());
    EXPECT_EQ(w.convert->toolTip(), help);
    EXPECT_EQ(accessibleText(w.convert, QAccessible::Description), help);
    EXPECT_EQ(w.f.model->selectedFiles().size(), 3);
}

// A batch that ends, by success or by a failure and its alert, while Stop has
// focus leaves the focus on Convert.
TEST(KeyboardFocus, BatchEndingUnderStopReturnsToConvert)
{
    for (const bool failing : { false, true }) {
        SCOPED_TRACE(failing ? "failure" : "success");
        ShownWindow w;
        w.listFiles({ s("a.wav"), s("b.wav") });
        w.f.model->startConversion();
        ASSERT_TRUE(w.waitUntilConverting());
        w.stop->setFocus();
        ASSERT_EQ(w.focus(), w.stop);

        w.f.engine->succeed(0);
        ASSERT_TRUE(batchtests::processEventsUntil([&] { return w.f.engine->calls.size() == 2; }));
        if (failing)
            w.f.engine->fail(1, ConversionEngine::ConversionError::conversionFailed(s("Broken")));
        else
            w.f.engine->succeed(1);
        ASSERT_TRUE(w.f.waitForBatchEnd());
        batchtests::processPendingEvents();
        EXPECT_EQ(w.f.alerts.alerts.size(), failing ? 1 : 0);
        EXPECT_EQ(w.focus(), w.convert) << describe(w.focus()).toStdString();
    }
}

// Cancel in the overwrite confirmation goes back to Convert.
TEST(KeyboardFocus, OverwriteCancelReturnsToConvert)
{
    ShownWindow w;
    ContentView& m = *w.f.model;
    m.setSelectedFiles({ w.f.makeFile(s("in/a.wav")) });
    m.setOutputDirectory(w.f.dir.file(s("in")));
    m.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    m.setIncludeSettingsInFilename(false);
    m.setCreateSubfolders(false); // in/a.wav itself is the output
    m.setOverwriteExisting(true);

    w.convert->setFocus();
    QTest::keyClick(w.convert, Qt::Key_Space);
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return !w.f.alerts.alerts.isEmpty(); }));
    ASSERT_EQ(w.f.alerts.alerts.size(), 1);
    // The confirmation had the focus meanwhile.
    w.view.findChild<QLabel*>(s("outputPreviewText"))->setFocus();
    ASSERT_TRUE(w.f.alerts.press(s("Cancel")));
    batchtests::processPendingEvents();
    EXPECT_FALSE(m.mediaConverter().isBatchRunning());
    EXPECT_EQ(w.focus(), w.convert) << describe(w.focus()).toStdString();
}

// Every keyboard stop of the window says what it is; areas that only scroll
// take no focus. The preview is one stop whose lines a screen reader gets
// whole, however little of them the box shows.
TEST(KeyboardFocus, EveryFocusStopHasANameAndThePreviewReadsWhole)
{
    ShownWindow w;
    ContentView& m = *w.f.model;
    const QString longName = QString(s("interview take ")).repeated(14) + s("final.mov");
    w.listFiles({ longName, s("b.wav") });
    m.setIsMetadataEditorExpanded(true);
    batchtests::processPendingEvents();

    for (const OutputFormat& format :
        { OutputFormat::video(VideoFormat::mp4), OutputFormat::audio(AudioFormat::m4a) }) {
        m.setSelectedOutputFormat(format);
        batchtests::processPendingEvents();
        for (QWidget* widget : w.view.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&w.view) || !widget->isEnabled()
                || !(widget->focusPolicy() & Qt::TabFocus))
                continue;
            EXPECT_FALSE(accessibleText(widget, QAccessible::Name).trimmed().isEmpty())
                << describe(widget).toStdString();
        }
    }
    EXPECT_EQ(w.view.scrollArea()->focusPolicy(), Qt::NoFocus);

    auto* preview = w.view.findChild<QLabel*>(s("outputPreviewText"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->focusPolicy() & Qt::TabFocus);
    for (QScrollArea* area : w.view.findChild<OutputPreviewBox*>()->findChildren<QScrollArea*>())
        EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    // Labelled by the title; its name, which a reader speaks, is the text
    // (the time to the minute).
    QAccessibleInterface* previewInterface = QAccessible::queryAccessibleInterface(preview);
    const auto labels = previewInterface->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), s("Output Preview"));
    EXPECT_EQ(accessibleText(preview, QAccessible::Name), m.outputFilenamePreview(true));
    const QStringList lines = accessibleText(preview, QAccessible::Name).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], m.outputPathPreview());
    EXPECT_TRUE(lines[0].contains(QString(longName).chopped(4))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(s("📅 Creation Date: "))) << lines[1].toStdString();
    // More than the box shows.
    EXPECT_GT(preview->fontMetrics().horizontalAdvance(lines[0]), preview->parentWidget()->width());
}

// Cards with and without a shadow paint surfaces as wide as their column.
TEST(KeyboardFocus, CardSurfacesAreAsWideAsTheirColumn)
{
    ShownWindow w;
    w.f.model->setIsMetadataEditorExpanded(true);
    batchtests::processPendingEvents();
    for (CardSurface* place : w.view.visibleRightColumnPlaces()) {
        EXPECT_EQ(place->surfaceRect().width(), MainWindowView::rightColumnWidth)
            << place->objectName().toStdString();
    }
    EXPECT_EQ(w.view.optionsPlace()->surfaceRect().width(), MainWindowView::leftColumnWidth);
}

// However focus reaches a control in the scrolling columns, the control is
// shown: Tab wrapping from the bottom bar to Add at the top, Shift+Tab from
// the bottom bar up to Comments at the foot of the open Metadata Editor, a
// step inside the columns, or focus handed over by an assistive tool. A
// click leaves the columns where they are.
TEST(KeyboardFocus, FocusedControlsInTheColumnsScrollIntoView)
{
    ShownWindow w;
    w.listFiles({ s("a.wav") });
    w.f.model->setIsMetadataEditorExpanded(true);
    w.view.resize(1100, 600);
    batchtests::processPendingEvents();
    QScrollArea* area = w.view.scrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300) << "the columns must be taller than the window";

    QPushButton* add = nullptr;
    for (QPushButton* button : w.view.filesPlace()->findChildren<QPushButton*>()) {
        if (button->text() == s("Add"))
            add = button;
    }
    ASSERT_NE(add, nullptr);
    QLineEdit* comments = nullptr;
    for (QLineEdit* field : w.view.metadataEditorPlace()->findChildren<QLineEdit*>()) {
        if (field->accessibleName() == s("Comments"))
            comments = field;
    }
    ASSERT_NE(comments, nullptr);

    // From Convert, the last stop, Tab wraps round to Add.
    bar->setValue(bar->maximum());
    w.convert->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.convert, Qt::Key_Tab);
    EXPECT_EQ(w.focus(), add) << describe(w.focus()).toStdString();
    EXPECT_TRUE(shownByArea(area, add)) << bar->value();

    // From the bottom bar's first stop, Shift+Tab goes up to Comments.
    bar->setValue(0);
    w.convert->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.convert, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(w.focus(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(w.focus(), comments) << describe(w.focus()).toStdString();
    EXPECT_TRUE(shownByArea(area, comments)) << bar->value();

    // Focus set from outside the keyboard (a screen reader's "grab focus").
    w.convert->setFocus(Qt::TabFocusReason);
    bar->setValue(0);
    comments->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(shownByArea(area, comments)) << bar->value();
    bar->setValue(bar->maximum());
    add->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(shownByArea(area, add)) << bar->value();

    // A click gives focus where the pointer is: the columns stay put, even
    // under a field that is only half in sight.
    w.convert->setFocus(Qt::TabFocusReason);
    const int commentsTop = comments->mapTo(area->widget(), QPoint(0, 0)).y();
    bar->setValue(commentsTop + comments->height() / 2 - area->viewport()->height());
    const int before = bar->value();
    ASSERT_FALSE(shownByArea(area, comments));
    const QPoint visiblePart = comments->mapTo(&w.view, QPoint(20, 2));
    QTest::mousePress(w.view.windowHandle(), Qt::LeftButton, {}, visiblePart);
    EXPECT_EQ(w.focus(), comments) << describe(w.focus()).toStdString();
    EXPECT_EQ(bar->value(), before);
    QTest::mouseRelease(w.view.windowHandle(), Qt::LeftButton, {}, visiblePart);
    EXPECT_EQ(bar->value(), before);

    // Every stop of the chain, both ways round, from either end of the area.
    const int stops = 60;
    walkFocusChain(w, true, bar->maximum(), stops);
    walkFocusChain(w, false, 0, stops);
}
