#pragma once

#include <QString>

#include <stdexcept>

namespace Quorvane
{

// An output that would destroy a file of its own batch: another input, or an
// output written earlier. It says what would happen and only the advice that
// avoids it under the batch's options.
class OutputClash : public std::runtime_error
{
public:
    OutputClash(QString description, QString advice)
        : std::runtime_error(description.toStdString())
        , description_(std::move(description))
        , advice_(std::move(advice))
    {
    }

    const QString& description() const { return description_; }
    const QString& advice() const { return advice_; }

private:
    QString description_;
    QString advice_;
};

} // namespace Quorvane
