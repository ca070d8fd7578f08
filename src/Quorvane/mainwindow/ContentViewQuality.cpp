#include "Quorvane/mainwindow/ContentView.h"

#include <algorithm>
#include <cmath>

// The quality sliders' setters. A slider hands over a value inside its range
// and on its step; the setters keep the case and, for the bit-rate pairs,
// keep the numbers consistent with each other.

namespace Quorvane
{

namespace
{
int whole(double value)
{
    return static_cast<int>(std::trunc(value));
}
} // namespace

void ContentView::setCRFFromSlider(double value)
{
    setQualityMode(QualityMode::constant(whole(value)));
}

void ContentView::setAverageBitrateFromSlider(double value)
{
    setQualityMode(QualityMode::averageBitrate(whole(value)));
}

void ContentView::setVBRMinFromSlider(double value, int capturedMax)
{
    const int min = whole(value);
    setQualityMode(QualityMode::variableBitrate(min, std::max(min + 1'000'000, capturedMax)));
}

void ContentView::setVBRMaxFromSlider(double value, int capturedMin)
{
    const int max = whole(value);
    setQualityMode(QualityMode::variableBitrate(std::min(max - 1'000'000, capturedMin), max));
}

void ContentView::setTwoPassTargetFromSlider(double value, int capturedMin, int capturedMax)
{
    const int target = whole(value);
    setQualityMode(QualityMode::twoPassVBR(
        target, std::min(target / 2, capturedMin), std::max(target * 2, capturedMax)));
}

} // namespace Quorvane
