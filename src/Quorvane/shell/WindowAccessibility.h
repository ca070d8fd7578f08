#pragma once

namespace Quorvane
{

// The auxiliary windows (Preset Manager, Settings, Help, About) are plain
// widgets, which screen readers would see as an unnamed filler. Installs an
// accessible factory that presents each of them as a window named by its
// title, and About's text block as text. Safe to call more than once.
void installWindowAccessibility();

} // namespace Quorvane
