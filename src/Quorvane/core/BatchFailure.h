#pragma once

#include "ConversionEngine/errors/ConversionError.h"

#include <QString>

#include <exception>

namespace Quorvane
{

// The texts of the failure that ends a batch.
struct BatchFailure {
    // For the tracker's stopTracking: an engine error's description, or the
    // whole message for any other error.
    QString trackerText;
    // For the bookkeeping and the error callback: an engine error's
    // description, a blank line and its recovery suggestion; an output clash's
    // description, a blank line and its advice; for any other error
    // "An unexpected error occurred: " + its description.
    QString message;

    static BatchFailure from(const std::exception_ptr& error);

    // What an audio conversion's failure becomes before it is reported: an
    // engine error stays one (a missing sound or a damaged file gets a
    // clearer text), any other error becomes conversionFailed with
    // "Audio extraction failed: " + its description. Writes the "❌" console line.
    static ConversionEngine::ConversionError translateAudioFailure(const std::exception_ptr& error);

    // The description of any error that leaves a conversion.
    static QString describe(const std::exception_ptr& error);
};

} // namespace Quorvane
