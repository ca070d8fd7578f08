#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QMetaType>

namespace ConversionEngine
{

// The stages of one conversion, in the order they happen. The raw value is the
// text shown for the phase (progress views, batch bookkeeping); rawValue,
// fromRawValue and allCases come from RawValue.h.
enum class ConversionPhase {
    initializing,
    loading,
    analyzing,
    configuring,
    processingVideo,
    encodingFrames,
    processingAudio,
    finalizing,
    writing,
    verifying,
    completed,
};

template <> struct RawValues<ConversionPhase> {
    using Entry = RawEntry<ConversionPhase, std::string_view>;
    static constexpr std::array table {
        Entry { ConversionPhase::initializing, "Initializing" },
        Entry { ConversionPhase::loading, "Loading File" },
        Entry { ConversionPhase::analyzing, "Analyzing Media" },
        Entry { ConversionPhase::configuring, "Configuring Export" },
        Entry { ConversionPhase::processingVideo, "Processing Video" },
        Entry { ConversionPhase::encodingFrames, "Encoding Frames" },
        Entry { ConversionPhase::processingAudio, "Processing Audio" },
        Entry { ConversionPhase::finalizing, "Finalizing" },
        Entry { ConversionPhase::writing, "Writing Output" },
        Entry { ConversionPhase::verifying, "Verifying Output" },
        Entry { ConversionPhase::completed, "Completed" },
    };
};

} // namespace ConversionEngine

Q_DECLARE_METATYPE(ConversionEngine::ConversionPhase)
