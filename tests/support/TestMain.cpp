#include <QStandardPaths>

#ifdef QUORVANE_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

// Every test executable gets a Qt application object (timers, queued signals;
// widgets where the tests need them) and settings isolated from the user's own.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
#ifdef QUORVANE_TEST_WIDGETS
    // CTest sets the offscreen platform for running tests but not for listing
    // them, and a QApplication without a display aborts.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
