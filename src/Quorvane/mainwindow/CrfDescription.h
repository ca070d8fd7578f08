#pragma once

#include <QString>

namespace Quorvane
{

// The one-line explanation of a CRF value shown under a CRF slider:
// "CRF 23: Visually transparent; ...". Any whole number is accepted; values
// outside 5-35 get the general hint.
QString crfDescription(qint64 crf);

} // namespace Quorvane
