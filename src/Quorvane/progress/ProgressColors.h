#pragma once

#include "ConversionEngine/progress/ConversionPhase.h"
#include "Quorvane/core/FileConversionStatus.h"

#include <QColor>
#include <QPalette>

namespace Quorvane::ProgressColors
{

// The named colours of the progress views.
QColor blue();
QColor green();
QColor red();
QColor orange();
QColor yellow();
QColor purple();
QColor indigo();
QColor accent(); // the interface's violet

QColor forStatus(StatusColor color, const QPalette& palette);
QColor forPhase(ConversionEngine::ConversionPhase phase);

} // namespace Quorvane::ProgressColors
