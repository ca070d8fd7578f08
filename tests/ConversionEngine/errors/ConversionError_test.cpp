/*
 * Checks each ConversionError factory against the three texts its case gives: description, failure
 * reason and recovery suggestion. It also checks that what() equals the description and that a
 * file path enters the description as its last component, while an output location enters as the
 * full path. Equality is checked by case and payload, and an error thrown and caught as
 * std::exception keeps its case and sizes. Each table is checked in a loop under SCOPED_TRACE so
 * that a failing row names itself.
 */
#include "ConversionEngine/errors/ConversionError.h"
#include "EngineTestSupport.h"

#include <stdexcept>

using namespace ConversionEngine;

// Each row pairs a factory call with its expected texts; all rows of one case share the reason and
// suggestion, and only the description carries the payload.
TEST(ConversionError, EveryCaseAnswersItsThreeTexts)
{
    struct Row {
        ConversionError error;
        const char* description;
        const char* reason;
        const char* suggestion;
    };
    // The disk-space rows show that sizes are printed as given, including 0, negative values and
    // values past 32 bits; the call without sizes leaves out the "Required/Available" part
    // altogether.
    const Row rows[] = {
        { ConversionError::inputFileNotFound("/tmp/in/song.wav"), "Input file not found: song.wav",
            "The specified input file could not be located.",
            "Please check that the file exists and try again." },
        { ConversionError::outputLocationNotWritable("/a/b"),
            "Cannot write to output location: /a/b",
            "The output location is read-only or access is denied.",
            "Choose a different output location or check folder permissions." },
        { ConversionError::unsupportedInputFormat("xyz"), "Input format 'xyz' is not supported",
            "The input file format is not supported by the conversion engine.",
            "Please use a supported audio or video format." },
        { ConversionError::unsupportedOutputFormat("OGG"), "Output format 'OGG' is not supported",
            "The selected output format is not available.",
            "Please select a different output format." },
        { ConversionError::insufficientDiskSpace(1500, 12),
            "Insufficient disk space. Required: 1500MB, Available: 12MB",
            "Not enough free disk space to complete the conversion.",
            "Free up disk space or choose a different output location." },
        { ConversionError::insufficientDiskSpace(0, 0),
            "Insufficient disk space. Required: 0MB, Available: 0MB",
            "Not enough free disk space to complete the conversion.",
            "Free up disk space or choose a different output location." },
        { ConversionError::insufficientDiskSpace(), "Insufficient disk space.",
            "Not enough free disk space to complete the conversion.",
            "Free up disk space or choose a different output location." },
        { ConversionError::insufficientDiskSpace(5'000'000'000LL, -1),
            "Insufficient disk space. Required: 5000000000MB, Available: -1MB",
            "Not enough free disk space to complete the conversion.",
            "Free up disk space or choose a different output location." },
        { ConversionError::conversionFailed("Writer stopped"), "Conversion failed: Writer stopped",
            "The conversion process encountered an error.",
            "Try using different conversion settings or check the input file." },
        { ConversionError::invalidFileStructure("No video tracks found in input file"),
            "Invalid file structure: No video tracks found in input file",
            "The input file has an invalid or corrupted structure.",
            "The file may be corrupted. Try with a different file." },
        { ConversionError::codecNotSupported("Encoder not found"),
            "Codec 'Encoder not found' is not supported on this system",
            "The required codec is not available on this system.",
            "Try using a different codec or update your system." },
        { ConversionError::permissionDenied("Cannot read input file"),
            "Permission denied: Cannot read input file",
            "The application does not have permission to access the required resources.",
            "Check the file and folder permissions." },
        { ConversionError::networkError("offline"), "Network error: offline",
            "A network error occurred during processing.",
            "Check your internet connection and try again." },
        { ConversionError::unknownError("odd"), "Unknown error: odd",
            "An unexpected error occurred.",
            "Please try again or contact support if the problem persists." },
        { ConversionError::cancelled(), "Conversion was cancelled",
            "The user cancelled the conversion process.", "Restart the conversion if needed." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(row.error.errorDescription(), QString::fromUtf8(row.description));
        EXPECT_EQ(row.error.failureReason(), QString::fromUtf8(row.reason));
        EXPECT_EQ(row.error.recoverySuggestion(), QString::fromUtf8(row.suggestion));
        // what() gives the same UTF-8 text as errorDescription, so a handler that only sees
        // std::exception reports the same message.
        EXPECT_STREQ(row.error.what(), row.description);
    }
}

TEST(ConversionError, AddressesEnterAsLastComponentOrFullPath)
{
    // Non-ASCII names survive, and a trailing slash does not empty the name.
    EXPECT_EQ(ConversionError::inputFileNotFound("/tmp/Müsik/Lied.wav").errorDescription(),
        QStringLiteral("Input file not found: Lied.wav"));
    // A trailing slash is dropped before the last component is taken, so "/tmp/clips/" shows
    // "clips" and not an empty name.
    EXPECT_EQ(ConversionError::inputFileNotFound("/tmp/clips/").errorDescription(),
        QStringLiteral("Input file not found: clips"));
    // An output location keeps its whole path, non-ASCII characters included.
    EXPECT_EQ(ConversionError::outputLocationNotWritable("/tmp/Müsik").errorDescription(),
        QStringLiteral("Cannot write to output location: /tmp/Müsik"));
    // what() keeps the UTF-8 bytes of a non-ASCII name.
    EXPECT_STREQ(ConversionError::inputFileNotFound("/tmp/Müsik/Lied.wav").what(),
        "Input file not found: Lied.wav");
}

// Equality follows the full payload and not the shown text: "/a/x.wav" and "/b/x.wav" both
// describe "x.wav" but differ, and a missing size differs from 0.
TEST(ConversionError, EqualBySameCaseAndPayload)
{
    struct Row {
        ConversionError a, b;
        bool equal;
    };
    const Row rows[] = {
        { ConversionError::conversionFailed("x"), ConversionError::conversionFailed("x"), true },
        { ConversionError::conversionFailed("x"), ConversionError::conversionFailed("y"), false },
        { ConversionError::conversionFailed("x"), ConversionError::invalidFileStructure("x"),
            false },
        { ConversionError::insufficientDiskSpace(1, 2),
            ConversionError::insufficientDiskSpace(1, 2), true },
        { ConversionError::insufficientDiskSpace(), ConversionError::insufficientDiskSpace(),
            true },
        { ConversionError::insufficientDiskSpace(), ConversionError::insufficientDiskSpace(0, 0),
            false },
        { ConversionError::insufficientDiskSpace(1, 2),
            ConversionError::insufficientDiskSpace(1, 3), false },
        { ConversionError::insufficientDiskSpace(1, 2),
            ConversionError::insufficientDiskSpace(4, 2), false },
        { ConversionError::cancelled(), ConversionError::cancelled(), true },
        { ConversionError::inputFileNotFound("/a/x.wav"),
            ConversionError::inputFileNotFound("/a/x.wav"), true },
        // Same last component, different files.
        { ConversionError::inputFileNotFound("/a/x.wav"),
            ConversionError::inputFileNotFound("/b/x.wav"), false },
        { ConversionError::inputFileNotFound("/a"),
            ConversionError::outputLocationNotWritable("/a"), false },
        { ConversionError::permissionDenied("p"), ConversionError::unknownError("p"), false },
        { ConversionError::networkError("n"), ConversionError::networkError("n"), true },
    };
    // Rows carry no name, so the index is traced; both orders are compared so that every row also
    // checks == is symmetric.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].a == rows[i].b, rows[i].equal);
        EXPECT_EQ(rows[i].b == rows[i].a, rows[i].equal);
    }
}

TEST(ConversionError, ThrownAndCaughtAsAStandardExceptionKeepingItsCase)
{
    try {
        throw ConversionError::insufficientDiskSpace(7, 3);
    } catch (const std::exception& caught) {
        // The cast succeeding shows that the thrown object is a ConversionError reached through
        // its std::exception base, with its sizes intact.
        const auto* error = dynamic_cast<const ConversionError*>(&caught);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorCase(), ConversionError::Case::insufficientDiskSpace);
        EXPECT_EQ(error->requiredMB(), 7);
        EXPECT_EQ(error->availableMB(), 3);
        // A copy compares equal and returns the same what() text as the caught original.
        const ConversionError copy = *error;
        EXPECT_EQ(copy, *error);
        EXPECT_STREQ(copy.what(), caught.what());
    }
}
