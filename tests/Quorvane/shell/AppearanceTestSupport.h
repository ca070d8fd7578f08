#pragma once

#include "support/TempDir.h"

#include "Quorvane/shell/AppearanceMode.h"

#include "platform/foundation/UserDefaults.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace shelltest
{

// Each test gets its own settings file and starts and ends in the system
// appearance.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::foundation::UserDefaults::setStandardFileForTesting(
            dir_.file(QStringLiteral("defaults.ini")));
        Quorvane::setAppearance(Quorvane::AppearanceMode::system);
    }
    void TearDown() override
    {
        Quorvane::setAppearance(Quorvane::AppearanceMode::system);
        platform::foundation::UserDefaults::setStandardFileForTesting(QString());
    }

    static platform::foundation::UserDefaults& defaults()
    {
        return platform::foundation::UserDefaults::standard();
    }
    // The appearance is set on a later turn of the event loop, and the
    // windows take the new palette from events posted on that turn.
    static void runEventLoopTurns()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    static QColor appWindowColour() { return QApplication::palette().color(QPalette::Window); }

    testsupport::TempDir dir_;
};

} // namespace shelltest
