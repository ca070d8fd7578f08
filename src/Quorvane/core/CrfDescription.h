#pragma once

#include <QString>

namespace Quorvane
{

// The one-line explanation under a CRF slider: "CRF 23: Visually transparent; ...".
// Any whole number is accepted; values outside 5-35 get the generic hint.
QString crfDescription(int crf);

} // namespace Quorvane
