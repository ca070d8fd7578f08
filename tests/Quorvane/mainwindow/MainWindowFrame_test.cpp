/*
 * Tests the main window's frame and the alerts it raises from the model's state. The layout tests
 * build a MainWindowView over the fixture's model and read which cards the right column shows for
 * each output format, and the widths the columns keep when the window is narrow. The alert tests
 * construct WindowAlerts over the model, change the model's state and inspect what reached the
 * fixture's recording presenter. Pressing a recorded button runs its action, which writes back
 * into the model.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/CardSurface.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/WindowAlerts.h"

#include <QScrollArea>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;

// Only the third card changes with the output format; the other right-column cards keep their
// places and order.
TEST(MainWindowFrame, RightColumnSwapsVideoAndAudioSettingsInPlace)
{
    ModelFixture fixture;
    MainWindowView view(*fixture.model);
    // The lambda reads the visible places again on each call, so it sees the column as it is after
    // each format change.
    auto names = [&view] {
        QStringList list;
        for (CardSurface* place : view.visibleRightColumnPlaces())
            list.append(place->objectName());
        return list;
    };
    fixture.model->setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    EXPECT_EQ(names(),
        (QStringList {
            "presetsCard", "outputFormatCard", "videoSettingsCard", "metadataEditorCard" }));
    fixture.model->setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    EXPECT_EQ(names(),
        (QStringList {
            "presetsCard", "outputFormatCard", "audioSettingsCard", "metadataEditorCard" }));
}

TEST(MainWindowFrame, ColumnsKeepTheirWidthsInANarrowWindow)
{
    ModelFixture fixture;
    MainWindowView view(*fixture.model);
    // 700 pixels is narrower than both columns together: the columns keep their fixed widths and
    // the scroll area's content keeps a large minimum width instead of shrinking them.
    view.resize(700, 600);
    view.show();
    EXPECT_EQ(view.filesPlace()->parentWidget()->width(), MainWindowView::leftColumnWidth);
    EXPECT_EQ(view.presetsPlace()->parentWidget()->width(), MainWindowView::rightColumnWidth);
    EXPECT_GE(view.scrollArea()->widget()->minimumWidth(), 1036);
}

TEST(MainWindowFrame, GeneralAlertShowsTheMessageAndOkClearsIt)
{
    ModelFixture fixture;
    // Only constructed: the alerts recorded below are raised through it from the model's state.
    WindowAlerts alerts(*fixture.model);
    fixture.model->showConversionResult(QStringLiteral("Failed\n\nTry again"));
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    const Alert& alert = fixture.alerts.alerts.first();
    EXPECT_EQ(alert.title, QStringLiteral("Quorvane"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("Failed\n\nTry again"));
    ASSERT_EQ(alert.buttons.size(), 1);
    EXPECT_EQ(alert.buttons.first().text, QStringLiteral("OK"));
    // press takes the oldest recorded alert and runs OK's action, which clears showingAlert but
    // leaves the message text in the model.
    EXPECT_TRUE(fixture.alerts.press(QStringLiteral("OK")));
    EXPECT_FALSE(fixture.model->showingAlert());
    EXPECT_EQ(fixture.model->alertMessage(), QStringLiteral("Failed\n\nTry again"));
}

// A failed batch is shown as an error, an unwritable folder as a warning.
TEST(MainWindowFrame, GeneralAlertLooksLikeWhatItReports)
{
    ModelFixture fixture;
    WindowAlerts alerts(*fixture.model);
    fixture.model->showConversionResult(QStringLiteral("Conversion failed: broken"));
    // Clears the first alert in the model's state, as OK would, before the write warning is
    // raised.
    fixture.model->setShowingAlert(false);
    fixture.model->showWriteWarning();
    ASSERT_EQ(fixture.alerts.alerts.size(), 2);
    EXPECT_EQ(fixture.alerts.alerts[0].style, Alert::Style::critical);
    EXPECT_EQ(fixture.alerts.alerts[1].style, Alert::Style::warning);
    EXPECT_EQ(fixture.alerts.alerts[1].informativeText, ContentView::writeWarningMessage());
}

TEST(MainWindowFrame, OverwriteConfirmationCancelDropsThePendingConversion)
{
    ModelFixture fixture;
    WindowAlerts alerts(*fixture.model);
    // An empty pending conversion is enough: the confirmation is raised by turning on
    // showOverwriteWarning.
    fixture.model->setPendingConversionSettings(PendingConversion {});
    fixture.model->setShowOverwriteWarning(true);
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    const Alert& alert = fixture.alerts.alerts.first();
    EXPECT_EQ(alert.title, QStringLiteral("Overwrite Original Files?"));
    EXPECT_EQ(alert.informativeText,
        QStringLiteral(
            "This conversion will overwrite the original source file(s). The original "
            "files will be permanently replaced.\n\nAre you sure you want to continue?"));
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(alert.buttons[0].text, QStringLiteral("Cancel"));
    EXPECT_EQ(alert.buttons[0].role, AlertButton::Role::cancel);
    EXPECT_EQ(alert.buttons[1].text, QStringLiteral("Overwrite"));
    EXPECT_EQ(alert.buttons[1].role, AlertButton::Role::destructive);
    // Cancel clears both the warning flag and the pending conversion, so nothing is left to run.
    EXPECT_TRUE(fixture.alerts.press(QStringLiteral("Cancel")));
    EXPECT_FALSE(fixture.model->showOverwriteWarning());
    EXPECT_FALSE(fixture.model->pendingConversionSettings().has_value());
}
