#pragma once
// The start-up steps around the main window: the GUI scale, the look and the window icon.
class QWidget;

namespace tolvane::app {

// Measures the screen's pixels per inch on `root` and keeps the clamped scale factor
// (pixels per point) that the style sheet applies to every font size.
void configure_tk_scaling(QWidget* root);

// The factor kept by configure_tk_scaling; 96 / 72 before it ran.
double window_scale_factor();

// The window's dark look (Fusion and the style sheet at the kept scale) for every widget
// and dialog of the application, the start-up failure boxes included.
void apply_window_look();

// The assets icon, when present, for `root` and every later top-level window. A missing
// file is silently skipped; a file Qt cannot read is logged as a warning.
void configure_window_icon(QWidget* root);

}  // namespace tolvane::app
