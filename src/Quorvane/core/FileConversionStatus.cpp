/*
 * Implements a status as a kind plus a phase and a text. Only a processing status uses the phase,
 * and only completed, failed and skipped use the text. The factories fill the unused fields with
 * fixed values. The display name, the color, the icon and equality each switch on the kind.
 */
#include "Quorvane/core/FileConversionStatus.h"

namespace Quorvane
{

using ConversionEngine::ConversionPhase;

FileConversionStatus::FileConversionStatus(Kind kind, ConversionPhase phase, QString text)
    : kind_(kind)
    , phase_(phase)
    , text_(std::move(text))
{
}

FileConversionStatus FileConversionStatus::processing(ConversionPhase phase)
{
    return { Kind::processing, phase, QString() };
}

// The text holds the output path. The phase is a fixed placeholder, as for every kind but
// processing, and equality ignores it.
FileConversionStatus FileConversionStatus::completed(const QString& outputFile)
{
    return { Kind::completed, ConversionPhase::initializing, outputFile };
}

FileConversionStatus FileConversionStatus::failed(const QString& error)
{
    return { Kind::failed, ConversionPhase::initializing, error };
}

FileConversionStatus FileConversionStatus::skipped(const QString& reason)
{
    return { Kind::skipped, ConversionPhase::initializing, reason };
}

FileConversionStatus FileConversionStatus::paused()
{
    return { Kind::paused, ConversionPhase::initializing, QString() };
}

// A processing status shows its phase's raw value; every other kind shows a fixed word.
QString FileConversionStatus::displayName() const
{
    switch (kind_) {
    case Kind::processing:
        return ConversionEngine::rawValue(phase_);
    case Kind::completed:
        return QStringLiteral("Completed");
    case Kind::failed:
        return QStringLiteral("Failed");
    case Kind::skipped:
        return QStringLiteral("Skipped");
    case Kind::pending:
        return QStringLiteral("Pending");
    case Kind::paused:
        return QStringLiteral("Paused");
    }
    // Reached only for a kind value outside the enumerators, which an enum can still hold; then
    // the name is empty.
    return {};
}

StatusColor FileConversionStatus::color() const
{
    switch (kind_) {
    case Kind::processing:
        return StatusColor::blue;
    case Kind::completed:
        return StatusColor::green;
    case Kind::failed:
        return StatusColor::red;
    case Kind::skipped:
        return StatusColor::orange;
    case Kind::pending:
        return StatusColor::secondary;
    case Kind::paused:
        return StatusColor::yellow;
    }
    // The same fallback color as a pending status.
    return StatusColor::secondary;
}

QString FileConversionStatus::icon() const
{
    switch (kind_) {
    case Kind::processing:
        return QStringLiteral("gearshape.2");
    case Kind::completed:
        return QStringLiteral("checkmark.circle.fill");
    case Kind::failed:
        return QStringLiteral("xmark.circle.fill");
    case Kind::skipped:
        return QStringLiteral("minus.circle.fill");
    case Kind::pending:
        return QStringLiteral("clock");
    case Kind::paused:
        return QStringLiteral("pause.circle.fill");
    }
    return {};
}

// Compares only the fields the kind uses: processing(p) statuses compare by phase, failed("a")
// differs from failed("b"), and any two pending or two paused statuses are equal.
bool FileConversionStatus::operator==(const FileConversionStatus& other) const
{
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::processing:
        return phase_ == other.phase_;
    case Kind::completed:
    case Kind::failed:
    case Kind::skipped:
        return text_ == other.text_;
    case Kind::pending:
    case Kind::paused:
        return true;
    }
    return false;
}

} // namespace Quorvane
