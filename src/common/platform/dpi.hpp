#pragma once
// Screen resolution handling for the window.

namespace tolvane::platform {

// On Windows, declares the process per-monitor DPI aware with the newest call the system
// offers (per-monitor v2, then per-monitor, then system aware); a call that reports
// failure still counts. Does nothing elsewhere. Call before the first window exists.
void enable_windows_dpi();

// The GUI scale factor (pixels per point) for a screen of `pixels_per_inch`: ppi / 72,
// clamped to 1.0 .. 2.0 (1.0 for a non-finite reading).
double gui_scale_factor(double pixels_per_inch);

}  // namespace tolvane::platform
