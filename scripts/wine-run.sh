#!/usr/bin/env bash
# Runs a Windows program under Wine without a display: wine-run.sh <wine prefix> <program> [arguments]
# (with TOLVANE_WINE_DISPLAY set, on that X display instead: tests that make native windows).
# The Windows build's CMAKE_CROSSCOMPILING_EMULATOR, so ctest and the build's own tools run
# through it. The prefix (a folder inside the build folder) is made on first use, once, even
# when many tests start at the same time; without a program it is only made.
set -euo pipefail
export WINEPREFIX="$(realpath -m "$1")"  # Wine takes absolute paths only
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
unset DISPLAY WAYLAND_DISPLAY
[ -z "${TOLVANE_WINE_DISPLAY:-}" ] || export DISPLAY="$TOLVANE_WINE_DISPLAY"
# Wine's C runtime reads the zone from TZ; with TZ unset or empty it loses summer time.
export TZ="${TZ:-UTC0}"

if [ ! -e "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.ready" ]; then
      wineboot --init >/dev/null 2>&1
      wineserver --wait
      touch "$WINEPREFIX/.ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Windows has no Noto fonts: give every prefix Debian's CJK ones, which Wine then offers to every
# program (the window's fallbacks for "Microsoft YaHei UI"), as a Windows system's own fonts folder.
for font in /usr/share/fonts/opentype/noto/NotoSansCJK-*.ttc; do
  [ -e "$font" ] && [ ! -e "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" ] &&
    ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done
(($#)) || exit 0
exec wine "$@"
