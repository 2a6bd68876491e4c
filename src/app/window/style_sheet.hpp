#pragma once
// The window's look: one Qt style sheet, built from the palette, over the Fusion style.
#include <QString>

class QWidget;

namespace tolvane::app {

// Font sizes are given in points and turned into pixels with `pixels_per_point`
// (the GUI scale factor), so fonts grow with the screen while pixel sizes stay.
QString build_style_sheet(double pixels_per_point);

// Names the style a widget wears ("Hero", "Secondary", "Card", ...), matched by the sheet.
void set_look(QWidget* widget, const char* look);

}  // namespace tolvane::app
