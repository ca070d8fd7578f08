#pragma once

namespace platform::media::heaac
{

// The 640-tap prototype of the SBR QMF banks, c[0..639], with the sign
// pattern that absorbs the modulation.
extern const float kSbrQmfWindow[640];

} // namespace platform::media::heaac
