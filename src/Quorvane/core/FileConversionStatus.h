#pragma once

#include "ConversionEngine/progress/ConversionPhase.h"

#include <QMetaType>
#include <QString>

namespace Quorvane
{

// The named interface colours a status is drawn in; views map them onto their
// palette (`secondary` is the secondary label colour).
enum class StatusColor { blue, green, red, orange, secondary, yellow };

// Where one file of a batch stands. Each case carries its own payload:
// processing its phase, completed the output path, failed the error text,
// skipped a reason; pending and paused carry nothing. Two statuses are equal
// when they are the same case with equal payloads.
class FileConversionStatus
{
public:
    enum class Kind { processing, completed, failed, skipped, pending, paused };

    // A new record starts pending.
    FileConversionStatus() = default;

    static FileConversionStatus processing(ConversionEngine::ConversionPhase phase);
    static FileConversionStatus completed(const QString& outputFile);
    static FileConversionStatus failed(const QString& error);
    static FileConversionStatus skipped(const QString& reason);
    static FileConversionStatus pending() { return {}; }
    static FileConversionStatus paused();

    Kind kind() const { return kind_; }
    // The payloads; each is meaningful for its own case only.
    ConversionEngine::ConversionPhase phase() const { return phase_; }
    QString outputFile() const { return kind_ == Kind::completed ? text_ : QString(); }
    QString error() const { return kind_ == Kind::failed ? text_ : QString(); }
    QString reason() const { return kind_ == Kind::skipped ? text_ : QString(); }

    bool isProcessing() const { return kind_ == Kind::processing; }

    // The phase's text while processing ("Processing Video"), else the case's
    // name ("Completed", "Failed", "Skipped", "Pending", "Paused"). Payloads
    // are not shown.
    QString displayName() const;
    StatusColor color() const;
    // The symbol name a view shows for the case.
    QString icon() const;

    bool operator==(const FileConversionStatus& other) const;

private:
    FileConversionStatus(Kind kind, ConversionEngine::ConversionPhase phase, QString text);

    Kind kind_ = Kind::pending;
    ConversionEngine::ConversionPhase phase_ = ConversionEngine::ConversionPhase::initializing;
    QString text_; // output path, error or reason, by case
};

} // namespace Quorvane

Q_DECLARE_METATYPE(Quorvane::FileConversionStatus)
