#!/usr/bin/env bash
# Starts the real window under Xvfb and saves a picture of it in each language after a
# report job on the examples, at 1024x640 and 1600x1000:
# out/screenshots/window_{zh-CN,en,ja,ko}_{1024x640,1600x1000}.png.
#   scripts/screenshots.sh [folder]           the Linux build (Qt's xcb platform)
#   scripts/screenshots.sh windows [folder]   the Windows build under Wine's X11 driver
#                                             (default folder out/screenshots-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
screen="-screen 0 1600x1000x24 -dpi 96"

if [ "${1:-}" = windows ]; then
  out="${2:-out/screenshots-windows}"
  scripts/windows-qt.sh
  scripts/build.sh windows-app
  prefix=build/windows-app/wine-screenshots
  scripts/wine-run.sh "$prefix"  # made with the CJK fonts the window falls back on
  mkdir -p "$out"
  TOLVANE_CAN_DATA_DIR="$data" xvfb-run -a -s "$screen" sh -c \
    'TOLVANE_WINE_DISPLAY="$DISPLAY" scripts/wine-run.sh "$0" build/windows-app/src/app/tolvane-window-screenshots.exe "$1"' \
    "$prefix" "$out"
  exit 0
fi

scripts/build.sh release
out="${1:-out/screenshots}"
TOLVANE_CAN_DATA_DIR="$data" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "$screen" build/release/src/app/tolvane-window-screenshots "$out"
echo "README picture: cp $out/window_en_small.png docs/window.png"
