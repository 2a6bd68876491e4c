#!/usr/bin/env bash
# Starts the real window under Xvfb and saves a picture of it in each language after a
# report job on the examples: out/screenshots/window_{zh-CN,en,ja,ko}.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
out="${1:-out/screenshots}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
TOLVANE_CAN_DATA_DIR="$data" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x780x24 -dpi 96" build/release/src/app/tolvane-window-screenshots "$out"
echo "README picture: cp $out/window_en_small.png docs/window.png"
