/*
 * Compile-time text constants for the window, inline so that the sources including them share one
 * definition. The colours are kept as "#RRGGBB" text, a form that style sheets and QColor both
 * read, so no conversion is needed.
 */
#pragma once
// The window's product constants and colours (RGB hex).
#include <string_view>

namespace tolvane::app {

// The header's brand line shows this in capitals through upper(), which works byte by byte, so
// letters outside ASCII would not be converted.
inline constexpr std::string_view kAppDisplayName = "Tolvane CAN";
inline constexpr std::string_view kAppIconFile = "tolvane_can.ico";
inline constexpr std::string_view kFontUi = "Microsoft YaHei UI";  // all prose
inline constexpr std::string_view kFontData = "Cascadia Mono";     // brand line, eyebrows, badges, percentages

inline constexpr std::string_view kCanvas = "#0A1020";
inline constexpr std::string_view kCard = "#101A2D";
inline constexpr std::string_view kCardElevated = "#16243A";
inline constexpr std::string_view kControl = "#0C1627";
inline constexpr std::string_view kBorder = "#263954";
inline constexpr std::string_view kBorderStrong = "#3B5579";
inline constexpr std::string_view kText = "#F3F7FC";
inline constexpr std::string_view kMuted = "#A8B6C9";
inline constexpr std::string_view kFaint = "#718198";
inline constexpr std::string_view kAccent = "#38BDF8";
inline constexpr std::string_view kAccentDark = "#0369A1";
inline constexpr std::string_view kAccentHover = "#0284C7";
inline constexpr std::string_view kSuccess = "#34D399";

}  // namespace tolvane::app
