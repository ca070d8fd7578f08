#ifdef QUORVANE_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test executable gets a Qt application object (timers, queued signals)
// and settings isolated from the user's own. Widget tests need a QApplication.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
#ifdef QUORVANE_TEST_WIDGETS
    // CTest lists the tests by running the executable outside the test
    // environment, where there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
