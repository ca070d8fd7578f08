/*
 * Turns an exception that ended a conversion into texts: each function rethrows the stored
 * exception and picks a catch by its type, engine errors first, then output clashes, then media
 * and standard exceptions where describe handles them. from builds the tracker text and the longer
 * message; translateAudioFailure logs audio failures and rewrites them as engine errors.
 */
#include "Quorvane/core/BatchFailure.h"

#include "Quorvane/core/OutputClash.h"
#include "platform/foundation/Console.h"
#include "platform/media/MediaError.h"

namespace Quorvane
{

using ConversionEngine::ConversionError;
using platform::foundation::Console;

namespace
{

// An engine error with an empty description gets the caller's fallback, so the engine-error
// branches of from and translateAudioFailure never carry a blank description.
QString descriptionOf(const ConversionError& error, const char* fallback)
{
    const QString description = error.errorDescription();
    return description.isEmpty() ? QString::fromUtf8(fallback) : description;
}

} // namespace

QString BatchFailure::describe(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the only way to see the type held by an exception_ptr; the first catch
        // that matches decides the text.
        std::rethrow_exception(error);
    } catch (const ConversionError& e) {
        return e.errorDescription();
    } catch (const OutputClash& e) {
        return e.description();
    } catch (const platform::media::MediaException& e) {
        return e.error().description;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

BatchFailure BatchFailure::from(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ConversionError& e) {
        const QString description = descriptionOf(e, "Conversion failed");
        QString message = description;
        // The suggestion is added only when there is one; without it, message equals the
        // description.
        if (const QString suggestion = e.recoverySuggestion(); !suggestion.isEmpty())
            message += QStringLiteral("\n\n") + suggestion;
        return { description, message };
    } catch (const OutputClash& e) {
        return { e.description(), e.description() + QStringLiteral("\n\n") + e.advice() };
    } catch (...) {
        // describe rethrows the same exception again to find its text.
        const QString message = QStringLiteral("An unexpected error occurred: ") + describe(error);
        return { message, message };
    }
}

ConversionError BatchFailure::translateAudioFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ConversionError& e) {
        const QString description = descriptionOf(e, "Audio conversion failed");
        Console::line(QStringLiteral("❌ Audio conversion error: ") + description);
        // Matching is by substring of the description, and "No audio track found" is tested before
        // "corrupted", so it wins when both appear.
        if (description.contains(QStringLiteral("No audio track found")))
            return ConversionError::invalidFileStructure(
                QStringLiteral("The selected video file does not contain an audio track. Please "
                               "choose a video file with audio or select a different file."));
        if (description.contains(QStringLiteral("corrupted")))
            return ConversionError::invalidFileStructure(QStringLiteral(
                "The file appears to be corrupted or damaged. Please try with a different file."));
        return e;
    } catch (...) {
        const QString description = describe(error);
        Console::line(QStringLiteral("❌ Unexpected audio conversion error: ") + description);
        return ConversionError::conversionFailed(
            QStringLiteral("Audio extraction failed: ") + description);
    }
}

} // namespace Quorvane
