#pragma once

#include <QHashFunctions>

#include <array>
#include <variant>

namespace Quorvane
{

// The rate control of a video output. Bit rates are in bits per second.
// Equal (and hashed alike) when the case and all its numbers are equal.
class QualityMode
{
public:
    struct Constant {
        int crf = 23;
        bool operator==(const Constant&) const = default;
    };
    struct AverageBitrate {
        int bitrate = 0;
        bool operator==(const AverageBitrate&) const = default;
    };
    struct VariableBitrate {
        int min = 0;
        int max = 0;
        bool operator==(const VariableBitrate&) const = default;
    };
    struct TwoPassVBR {
        int target = 0;
        int min = 0;
        int max = 0;
        bool operator==(const TwoPassVBR&) const = default;
    };
    using Value = std::variant<Constant, AverageBitrate, VariableBitrate, TwoPassVBR>;

    // The main window's starting choice, constant quality at CRF 23.
    QualityMode() = default;

    static QualityMode constant(int crf) { return QualityMode(Constant { crf }); }
    static QualityMode averageBitrate(int bitrate)
    {
        return QualityMode(AverageBitrate { bitrate });
    }
    static QualityMode variableBitrate(int min, int max)
    {
        return QualityMode(VariableBitrate { min, max });
    }
    static QualityMode twoPassVBR(int target, int min, int max)
    {
        return QualityMode(TwoPassVBR { target, min, max });
    }

    // One value per case, in declaration order, with these numbers:
    // constant(23), averageBitrate(5000000), variableBitrate(1000000, 10000000),
    // twoPassVBR(5000000, 1000000, 10000000).
    static std::array<QualityMode, 4> allCases();

    const Value& value() const { return value_; }
    bool isConstant() const { return std::holds_alternative<Constant>(value_); }

    bool operator==(const QualityMode&) const = default;

private:
    explicit QualityMode(Value value)
        : value_(value)
    {
    }

    Value value_ { Constant { 23 } };
};

size_t qHash(const QualityMode& mode, size_t seed = 0) noexcept;

} // namespace Quorvane
