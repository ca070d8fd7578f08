#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test executable gets a Qt application object (timers, queued signals)
// and settings isolated from the user's own.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
