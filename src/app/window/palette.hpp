#pragma once
// The window's product constants and colours (RGB hex).
#include <string_view>

namespace tolvane::app {

inline constexpr std::string_view APP_DISPLAY_NAME = "Tolvane CAN";
inline constexpr std::string_view APP_ICON_FILE = "tolvane_can.ico";
inline constexpr std::string_view FONT_UI = "Microsoft YaHei UI";  // all prose
inline constexpr std::string_view FONT_DATA = "Cascadia Mono";     // brand line, eyebrows, badges, percentages

inline constexpr std::string_view CANVAS = "#0A1020";
inline constexpr std::string_view CARD = "#101A2D";
inline constexpr std::string_view CARD_ELEVATED = "#16243A";
inline constexpr std::string_view CONTROL = "#0C1627";
inline constexpr std::string_view BORDER = "#263954";
inline constexpr std::string_view BORDER_STRONG = "#3B5579";
inline constexpr std::string_view TEXT = "#F3F7FC";
inline constexpr std::string_view MUTED = "#A8B6C9";
inline constexpr std::string_view FAINT = "#718198";
inline constexpr std::string_view ACCENT = "#38BDF8";
inline constexpr std::string_view ACCENT_DARK = "#0369A1";
inline constexpr std::string_view ACCENT_HOVER = "#0284C7";
inline constexpr std::string_view SUCCESS = "#34D399";

}  // namespace tolvane::app
