#pragma once

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace ConversionEngine
{

// The stages of one conversion, in the order they happen. The raw value is the
// text shown for the phase (progress views, batch bookkeeping).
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

// Every phase, in order.
const std::array<ConversionPhase, 11>& allConversionPhases();

// The display text: "Initializing", "Loading File", ... "Completed".
QString rawValue(ConversionPhase phase);

// The phase whose raw value is exactly `text` (case-sensitive); none otherwise.
std::optional<ConversionPhase> conversionPhaseFromRawValue(const QString& text);

} // namespace ConversionEngine

Q_DECLARE_METATYPE(ConversionEngine::ConversionPhase)
