/*
 * Checks two readings against the real machine: available disk space for a folder, with the errno
 * and its strerror text when the path is missing, and the process's resident memory growing after
 * a large block is written.
 */
#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/ResidentMemory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace platform::foundation;

TEST(DiskSpace, RealFolderHasAvailableSpace)
{
    testsupport::TempDir dir;
    const DiskSpaceReading reading = availableDiskSpace(dir.path());
    EXPECT_EQ(reading.errorCode, 0);
    EXPECT_TRUE(reading.errorDescription.isEmpty());
    ASSERT_TRUE(reading.availableBytes);
    EXPECT_GT(*reading.availableBytes, 0);
}

TEST(DiskSpace, MissingPathReportsTheError)
{
    testsupport::TempDir dir;
    const DiskSpaceReading reading = availableDiskSpace(dir.file(QStringLiteral("no/such/folder")));
    EXPECT_EQ(reading.errorCode, ENOENT);
    // The description is the system's strerror text, decoded from the local 8-bit encoding.
    EXPECT_EQ(reading.errorDescription, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(reading.availableBytes);
}

TEST(ResidentMemory, GrowsWhenMemoryIsTouched)
{
    constexpr size_t kSize = 64 * 1024 * 1024;
    const uint64_t before = residentMemoryBytes();
    EXPECT_GT(before, 0u);

    // make_unique_for_overwrite leaves the block uninitialised, so its pages need not be resident
    // yet; the memset then writes all 64 MiB.
    auto block = std::make_unique_for_overwrite<char[]>(kSize); // not touched yet
    std::memset(block.get(), 0x5a, kSize);
    // Reading through a volatile pointer keeps the writes from being dropped as unused.
    const volatile char* touched = block.get();
    EXPECT_EQ(touched[kSize - 1], 0x5a);

    const uint64_t after = residentMemoryBytes();
    // Requires at least three quarters of the block, 48 MiB, leaving slack for other changes in
    // resident memory.
    EXPECT_GE(after, before + kSize * 3 / 4) << "before " << before << ", after " << after;
}
