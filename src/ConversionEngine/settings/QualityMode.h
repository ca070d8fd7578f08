#pragma once

#include <QString>

namespace ConversionEngine
{

// The rate control asked for a video output. Only the fields of its own kind
// carry meaning; the others stay 0.
class QualityMode
{
public:
    enum class Kind { constant, averageBitrate, variableBitrate, twoPassVBR };

    static QualityMode constant(int crf) { return { Kind::constant, crf, 0, 0, 0, 0 }; }
    static QualityMode averageBitrate(int bitrate)
    {
        return { Kind::averageBitrate, 0, bitrate, 0, 0, 0 };
    }
    static QualityMode variableBitrate(int min, int max)
    {
        return { Kind::variableBitrate, 0, 0, 0, min, max };
    }
    static QualityMode twoPassVBR(int target, int min, int max)
    {
        return { Kind::twoPassVBR, 0, 0, target, min, max };
    }

    Kind kind() const { return kind_; }
    int crf() const { return crf_; }
    int bitrate() const { return bitrate_; }
    int target() const { return target_; }
    int min() const { return min_; }
    int max() const { return max_; }

    // "CRF 23", "5000 kbps", "VBR 2500-10000 kbps", "2-Pass VBR 5000 kbps (2500-10000)".
    QString displayName() const;

private:
    QualityMode(Kind kind, int crf, int bitrate, int target, int min, int max)
        : kind_(kind)
        , crf_(crf)
        , bitrate_(bitrate)
        , target_(target)
        , min_(min)
        , max_(max)
    {
    }

    Kind kind_;
    int crf_;
    int bitrate_;
    int target_;
    int min_;
    int max_;
};

} // namespace ConversionEngine
