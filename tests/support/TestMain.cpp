#ifdef QUORVANE_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test executable gets a Qt application object (timers, queued signals)
// and settings isolated from the user's own. Test executables that link Qt
// Widgets get a QApplication, which widgets need.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
#ifdef QUORVANE_TEST_WIDGETS
    // CTest sets the offscreen platform for the tests but not for listing
    // them, and a QApplication without a display aborts.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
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
