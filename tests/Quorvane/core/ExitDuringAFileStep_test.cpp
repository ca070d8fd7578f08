// The file thread and the launch's recovery thread are never joined: a step
// of theirs may still run while exit() destroys the program's statics. What
// such a step uses must outlive them (a fault shows under the sanitizer
// build as a use after free).
#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/FileOperations.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileProbe.h"
#include "platform/foundation/FileSystem.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// What a placement, a replacement or the recovery does, in small.
void fileStep()
{
    const QString folder = QStringLiteral("/nonexistent-quorvane-folder/");
    platform::foundation::FileSystem::exists(folder + QStringLiteral("a.wav"));
    platform::foundation::FileSystem::sizeOf(folder + QStringLiteral("a.wav"));
    Quorvane::FileOperations::exists(folder + QStringLiteral("b.wav"));
    Quorvane::FileOperations::remove(folder + QStringLiteral(".b_converting_0123ABCD.wav"));
    platform::foundation::FileProbe::isDirectory(folder);
    if (!Quorvane::FileNames::isTemporaryName(QStringLiteral(".b_converting_0123ABCD.wav"))
        || !Quorvane::FileNames::isBackupName(QStringLiteral(".b_backup_0123ABCD.wav")))
        std::_Exit(3);
    platform::foundation::Console::line(QStringLiteral("a file step at exit"));
}

} // namespace

TEST(ExitDuringAFileStep, WhatTheStepUsesOutlivesTheStatics)
{
    // A fresh process, so that the statics are made in the child, after the
    // step is registered: exit() then destroys them before it runs the step.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(fileStep);
            fileStep();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
